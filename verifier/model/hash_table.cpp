#include "verifier/model/hash_table.h"

#include <algorithm>

HashTable::HashTable(uint32_t bits)
    : buckets(new Node*[uint32_t{1} << bits]),
      bucketCount(uint32_t{1} << bits),
      capacity(2 * bucketCount),
      shift(32 - bits) {
    std::fill(buckets, buckets + bucketCount, nullptr);
}

HashTable::~HashTable() {
    delete[] buckets;
}

void HashTable::insert(Node* node) {
    Node*& head = buckets[bucketOf(node->hash)];
    node->next = head;
    head = node;
    if (++count > capacity) grow();
}

void HashTable::insertAt(Node** link, Node* node) {
    node->next = *link;
    *link = node;
    if (++count > capacity) grow();
}

void HashTable::setLoad(uint32_t nodesPerBucket) {
    load = nodesPerBucket;
    capacity = load * bucketCount;
}

void HashTable::remove(Node* node) {
    Node** link = &buckets[bucketOf(node->hash)];
    while (*link != node) link = &(*link)->next;
    *link = node->next;
    node->next = nullptr;
    --count;
}

void HashTable::clear() {
    std::fill(buckets, buckets + bucketCount, nullptr);
    count = 0;
}

HashTable::Node* HashTable::takeBucket(uint32_t index) {
    Node* first = buckets[index];
    buckets[index] = nullptr;
    for (Node* node = first; node != nullptr; node = node->next) --count;
    return first;
}

void HashTable::grow() {
    const uint32_t oldCount = bucketCount;
    Node** grown = new Node*[2 * oldCount];
    std::fill(grown, grown + 2 * oldCount, nullptr);
    --shift;
    for (uint32_t i = 0; i < oldCount; ++i) {
        for (Node* node = buckets[i]; node != nullptr;) {
            Node* following = node->next;
            Node*& head = grown[2 * i + ((uint64_t{node->hash} >> shift) & 1)];
            node->next = head;
            head = node;
            node = following;
        }
    }
    delete[] buckets;
    buckets = grown;
    bucketCount = 2 * oldCount;
    capacity = load * bucketCount;
}
