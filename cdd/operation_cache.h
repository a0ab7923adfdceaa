#ifndef TESSEL_CDD_OPERATION_CACHE_H
#define TESSEL_CDD_OPERATION_CACHE_H

// Direct-mapped memo tables of the operations: a new entry overwrites whatever
// lies in its slot. An entry is empty while its second word is 0. Entries may
// name fresh results nobody has referenced yet; those are never freed, so they
// stay valid. Entries that name dead nodes are flushed before every
// collection, so no entry ever names a freed node.

#include <cstdint>
#include <vector>

#include "cdd/reference.h"
#include "dbm/bound.h"

// The apply cache holds {result, a, b, operator}; the quantification and
// renaming caches hold {result, node, 0, stamp}.
struct cdd_cache_entry_t {
    cdd_ref_t result;
    cdd_ref_t a;
    cdd_ref_t b;
    uint32_t tag;
};

struct cdd_propagation_entry_t {
    cdd_ref_t result;
    cdd_ref_t node;
    dbm_bound_t lower;
    dbm_bound_t upper;
    uint32_t i;
    uint32_t j;
    uint32_t stamp;
};

// Allocates the four caches with `entries` entries each (at least one);
// reports and returns -1 when memory runs out, else 0.
int cdd_cache_init(uint32_t entries);
void cdd_cache_free();
// Empties every entry.
void cdd_cache_clear();
// Empties the entries that name a dead node, and the whole propagation cache.
void cdd_cache_flush();

inline uint32_t cdd_apply_cache_index(cdd_ref_t a, cdd_ref_t b, uint32_t op, uint32_t entries) {
    return (((op + a) * 0xc00005u + b) * 0x40f1f9u) % entries;
}

uint32_t cdd_propagation_cache_index(cdd_ref_t node, dbm_bound_t lower, dbm_bound_t upper,
                                     uint32_t i, uint32_t j, uint32_t entries);

#endif
