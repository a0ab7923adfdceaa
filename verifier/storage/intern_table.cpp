/*
 * Keeps one heap block for each distinct word array: a node header with the words directly behind
 * it, chained in a hash table under the caller's hash. Callers hold only the pointer to the words,
 * and release steps back from it to the node.
 */
#include "verifier/storage/intern_table.h"

#include <cstddef>
#include <new>

#include "base/word_array.h"
#include "verifier/storage/word_copy.h"

InternTable::~InternTable() {
    for (uint32_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
        for (HashTable::Node* node = table.takeBucket(bucket); node != nullptr;) {
            HashTable::Node* following = node->next;
            ::operator delete(node);
            // The successor was read before the delete, because node->next goes with the node.
            node = following;
        }
    }
}

const uint32_t* InternTable::intern(const uint32_t* words, uint32_t n, uint32_t hash) {
    for (HashTable::Node* candidate = table.chain(hash); candidate != nullptr;
         candidate = candidate->next) {
        auto* node = static_cast<Node*>(candidate);
        // The length must match before the words are compared, or the comparison could run past
        // the node's own words.
        if (node->hash == hash && node->length == n && base_words_equal(wordsOf(node), words, n)) {
            ++node->references;
            return wordsOf(node);
        }
    }
    // The table's room first: once the node exists, nothing fails.
    table.makeRoom();
    auto* node = static_cast<Node*>(
        ::operator new(sizeof(Node) + sizeof(uint32_t) * static_cast<size_t>(n)));
    node->hash = hash;
    node->length = n;
    node->references = 1;
    storage::copyWords(wordsOf(node), words, n);
    table.insert(node);
    return wordsOf(node);
}

bool InternTable::release(const uint32_t* words) {
    Node* node = nodeOf(words);
    if (--node->references != 0) return false;
    // Unlinked before it is freed, since later look-ups walk the chain.
    table.remove(node);
    ::operator delete(node);
    return true;
}
