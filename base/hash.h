#ifndef TESSEL_BASE_HASH_H
#define TESSEL_BASE_HASH_H

// The hash of every table of the verifier (state sets, passed lists, interned
// edge arrays and zones, diagram nodes). Bucket positions, and with them the
// iteration orders of those tables, follow from these values, so they must
// never change.

#include <cstdint>

// Hash of n 32-bit words with a seed; n = 0 returns the seed.
uint32_t base_hash_words(const uint32_t* words, uint32_t n, uint32_t seed);

inline uint32_t base_hash_words(const int32_t* words, uint32_t n, uint32_t seed) {
    return base_hash_words(reinterpret_cast<const uint32_t*>(words), n, seed);
}

// A cheaper hash of n 32-bit words, for tables that only find equal keys and
// whose order nothing depends on (the stores that share equal zones and
// vectors between states). Any other table uses base_hash_words.
uint32_t base_quick_hash_words(const uint32_t* words, uint32_t n);

inline uint32_t base_quick_hash_words(const int32_t* words, uint32_t n) {
    return base_quick_hash_words(reinterpret_cast<const uint32_t*>(words), n);
}

// The same kind of hash for long arrays (a zone's matrix): another value
// than base_quick_hash_words from 128 words on, the same below, and faster
// the longer the array. One table must use one of them throughout.
uint32_t base_quick_hash_long(const uint32_t* words, uint32_t n);

inline uint32_t base_quick_hash_long(const int32_t* words, uint32_t n) {
    return base_quick_hash_long(reinterpret_cast<const uint32_t*>(words), n);
}

// Hash of n 16-bit units, two units read as one little-endian word.
uint32_t base_hash_halfwords(const uint16_t* units, uint32_t n, uint32_t seed);

// Hash of n bytes, groups read as little-endian words.
uint32_t base_hash_bytes(const void* bytes, uint32_t n, uint32_t seed);

// Growth of chained hash tables by doubling the bucket count in place.
//
// A table is an array of mask + 1 bucket heads (mask + 1 a power of two,
// array allocated with new Node*[]); a node lies in bucket (hash & mask).
// Nodes carry the bits of their hash that growth examines, so growth never
// rehashes a key. Both routines replace the caller's array and mask; a split
// chain keeps its nodes in reverse order.
//
// Singly linked nodes have the fields  Node* next; uint32_t hash;
// doubly linked nodes in addition      Node** back;  (the link that points to
// the node: its bucket slot or the previous node's next field), so a node can
// be unlinked without walking its chain.
//
// A node's hash field may keep only the high bits of its hash (the low ones
// holding a count of its own); a table smaller than those bits reach grows
// with `hashOf`, which gives a node's hash with at least the bit that splits
// its bucket.

// The doubling both routines share; with Doubly it keeps the back links.
template <bool Doubly, typename Node, typename HashOf>
void base_rehash_chains(Node**& buckets, uint32_t& mask, HashOf hashOf) {
    const uint32_t oldCount = mask + 1;
    Node** grown = new Node*[2 * static_cast<uint64_t>(oldCount)];
    for (uint32_t i = 0; i < oldCount; ++i) grown[oldCount + i] = nullptr;
    for (uint32_t i = 0; i < oldCount; ++i) {
        grown[i] = nullptr;
        for (Node* node = buckets[i]; node != nullptr;) {
            Node* following = node->next;
            Node** head = &grown[i + (hashOf(node) & oldCount)];
            if constexpr (Doubly) {
                node->back = head;
                if (*head != nullptr) (*head)->back = &node->next;
            }
            node->next = *head;
            *head = node;
            node = following;
        }
    }
    delete[] buckets;
    buckets = grown;
    mask = 2 * mask + 1;
}

template <typename Node>
uint32_t base_stored_hash(const Node* node) {
    return node->hash;
}

template <typename Node>
void base_rehash_slist(Node**& buckets, uint32_t& mask) {
    base_rehash_chains<false>(buckets, mask, base_stored_hash<Node>);
}

template <typename Node>
void base_rehash_dlist(Node**& buckets, uint32_t& mask) {
    base_rehash_chains<true>(buckets, mask, base_stored_hash<Node>);
}

template <typename Node, typename HashOf>
void base_rehash_slist(Node**& buckets, uint32_t& mask, HashOf hashOf) {
    base_rehash_chains<false>(buckets, mask, hashOf);
}

template <typename Node, typename HashOf>
void base_rehash_dlist(Node**& buckets, uint32_t& mask, HashOf hashOf) {
    base_rehash_chains<true>(buckets, mask, hashOf);
}

#endif
