/*
 * Links caller-owned nodes into chains and keeps the node count that decides when to grow. An
 * ordinary insert only relinks pointers; one that finds the count at capacity goes through
 * insertGrowing, which uses up the spare array or allocates one. The bucket array, its size, the
 * shift and the capacity change together there, since bucketOf relies on them agreeing.
 */
#include "verifier/model/hash_table.h"

#include <algorithm>
#include <cstddef>
#include <utility>

HashTable::HashTable(uint32_t bits)
    : buckets(new Node*[uint32_t{1} << bits]),
      bucketCount(uint32_t{1} << bits),
      capacity(2 * bucketCount),
      shift(32 - bits) {
    std::fill(buckets, buckets + bucketCount, nullptr);
}

HashTable::~HashTable() {
    delete[] buckets;
    delete[] spare;
}

void HashTable::insert(Node* node) {
    Node** head = &buckets[bucketOf(node->hash)];
    if (count >= capacity) {
        insertGrowing(head, node);
        return;
    }
    node->next = *head;
    *head = node;
    ++count;
}

void HashTable::insertAt(Node** link, Node* node) {
    if (count >= capacity) {
        insertGrowing(link, node);
        return;
    }
    node->next = *link;
    *link = node;
    ++count;
}

void HashTable::setLoad(uint32_t nodesPerBucket) {
    load = nodesPerBucket;
    capacity = load * bucketCount;
}

void HashTable::remove(Node* node) {
    // No null test ends this walk: the node must be in the chain that its current hash selects.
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
    // Nodes are counted off one by one, so detaching costs the length of the chain.
    for (Node* node = first; node != nullptr; node = node->next) --count;
    return first;
}

void HashTable::allocateSpare() {
    spare = new Node*[2 * static_cast<std::size_t>(bucketCount)];
}

void HashTable::insertGrowing(Node** link, Node* node) {
    // Allocation comes first: if it throws, nothing has been linked or counted yet.
    if (spare == nullptr) allocateSpare();
    Node** grown = std::exchange(spare, nullptr);
    // The node is linked before the split, which reverses each chain, as
    // it always was: the order of every chain stays what it was.
    node->next = *link;
    *link = node;
    ++count;
    const uint32_t oldCount = bucketCount;
    std::fill(grown, grown + 2 * static_cast<std::size_t>(oldCount), nullptr);
    --shift;
    for (uint32_t i = 0; i < oldCount; ++i) {
        for (Node* at = buckets[i]; at != nullptr;) {
            Node* following = at->next;
            // With shift gone from 20 to 19, hash 0x00180000 moves from bucket 1 to bucket 3: 2 *
            // 1 plus bit 19, which is 1.
            Node*& head = grown[2 * i + ((uint64_t{at->hash} >> shift) & 1)];
            at->next = head;
            head = at;
            at = following;
        }
    }
    delete[] buckets;
    buckets = grown;
    bucketCount = 2 * oldCount;
    capacity = load * bucketCount;
}
