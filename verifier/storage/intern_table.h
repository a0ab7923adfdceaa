#ifndef TESSEL_VERIFIER_STORAGE_INTERN_TABLE_H
#define TESSEL_VERIFIER_STORAGE_INTERN_TABLE_H

// Word arrays shared by reference count: interning equal words twice gives
// the same array, and the array goes when its last holder releases it. Arrays
// of different lengths are never equal, whatever their common prefix.

#include <cstdint>

#include "verifier/model/hash_table.h"

class InternTable {
  public:
    InternTable() = default;
    InternTable(const InternTable&) = delete;
    InternTable& operator=(const InternTable&) = delete;
    // Frees every array, referenced or not.
    ~InternTable();

    // The shared copy of words[0..n), with one more reference; the caller's
    // hash must be the same for equal words.
    const uint32_t* intern(const uint32_t* words, uint32_t n, uint32_t hash);
    // Drops one reference to an array from intern; true when that was the
    // last and the array is gone.
    bool release(const uint32_t* words);

    uint32_t size() const { return table.size(); }
    static uint32_t length(const uint32_t* words) { return nodeOf(words)->length; }

  private:
    struct Node : HashTable::Node {
        uint32_t length;
        uint32_t references;
    };

    static Node* nodeOf(const uint32_t* words) {
        return reinterpret_cast<Node*>(const_cast<uint32_t*>(words)) - 1;
    }
    static uint32_t* wordsOf(Node* node) { return reinterpret_cast<uint32_t*>(node + 1); }

    HashTable table;
};

#endif
