#ifndef TESSEL_CDD_NODE_TABLE_H
#define TESSEL_CDD_NODE_TABLE_H

// The node tables: one for boolean nodes and one per pair count for interval
// nodes, each with its pages, its free list, and one unique subtable per
// level. A subtable's buckets hold chains ordered so that a search stops at
// the first node that is not greater than its key; every chain ends with the
// table's sentinel, an all-zero node whose key is below every real key.

#include <cstdint>
#include <memory>
#include <vector>

#include "cdd/reference.h"

struct cdd_subtable_t {
    uint32_t level = 0;
    uint32_t dead = 0;
    uint32_t keys = 0;
    uint32_t capacity = 1024;
    uint32_t shift = 24;  // a node lies in bucket (hash >> shift)
    uint32_t bucketCount = 256;
    std::unique_ptr<uint32_t[]> buckets;
};

// Hash of a node's payload (the words after its info word).
using cdd_node_hash_t = uint32_t (*)(const uint32_t* payload, uint32_t pairs);

struct cdd_node_table_t {
    uint32_t number = 0;    // 0 for the boolean table, else the pair count
    uint32_t nodeSize = 0;  // bytes
    uint32_t freeNodes = 0;
    uint32_t pages = 0;
    uint32_t totalNodes = 0;
    uint32_t deadNodes = 0;
    uint32_t usedNodes = 0;  // taken from the free list and not dead
    uint32_t collections = 0;
    int64_t collectionTime = 0;
    uint32_t freeHead = 0;  // 0 ends the free list
    uint32_t lastPage = 0;
    cdd_ref_t sentinel = 0;
    cdd_node_hash_t hash = nullptr;
    std::vector<std::unique_ptr<cdd_subtable_t>> subtables;  // by level
};

uint32_t cdd_hash_bool_node(cdd_ref_t low, cdd_ref_t high);
// base_hash_words over the 2n words of the pair list, seed n.
uint32_t cdd_hash_interval_node(const uint32_t* pairs, uint32_t n);

cdd_node_table_t* cdd_bool_table();
// The table of nodes with n pairs, created on first use.
cdd_node_table_t* cdd_interval_table(uint32_t n);
// The same, or null while it does not exist.
cdd_node_table_t* cdd_existing_interval_table(uint32_t n);
// The table owning a node, read from the node's page.
cdd_node_table_t* cdd_owning_table(cdd_ref_t node);

// The level's subtable, created on first use.
cdd_subtable_t* cdd_subtable(cdd_node_table_t* table, uint32_t level);

// A node from the table's free list, refilled from a new page while at most a
// fifth of the table is dead and by a collection otherwise. Counts it in use.
cdd_ref_t cdd_alloc_node(cdd_node_table_t* table);

// Doubles the subtable's buckets and capacity; reports to the rehash hook.
void cdd_rehash_level(cdd_node_table_t* table, cdd_subtable_t* subtable);

// The hash a node of this table has.
inline uint32_t cdd_node_hash(const cdd_node_table_t* table, const uint32_t* nodeWords) {
    return table->hash(nodeWords + 2, table->number);
}

#endif
