#ifndef TESSEL_DBM_DBM_NODE_H
#define TESSEL_DBM_DBM_NODE_H

// A zone shared between holders: a header followed by the n * n bounds of a
// closed, non-empty matrix. Nodes come from per-dimension free lists
// (dbm/dbm_pool.h), may be interned so that equal zones share one node, and
// are only ever changed by a holder that owns the sole reference.

#include <cstdint>

#include "dbm/bound.h"

struct DBMNode {
    // While interned: the next node of the intern-table chain. While pooled:
    // the next node of the free list of its dimension.
    DBMNode* next;
    // While interned: the link that points to this node (its bucket slot or
    // the next field of the previous node), so that it leaves its chain
    // without a walk. The table growth routine knows this field as back.
    union {
        DBMNode** backLink;
        DBMNode** back;
    };
    // Bits 0-14 the dimension; bits 15-30 bits 15-30 of the hash of the
    // bounds while interned; bit 31 set while interned. The table growth
    // routine reads it as the node's hash from 2^15 buckets on, where every
    // bit it examines is a hash bit; a smaller table hashes its nodes again.
    union {
        uint32_t info;
        uint32_t hash;
    };
    uint32_t refCount;

    static constexpr uint32_t dimensionMask = 0x7fff;
    static constexpr uint32_t hashMask = 0x7fff8000;
    static constexpr uint32_t internedBit = 0x80000000;

    uint32_t dimension() const { return info & dimensionMask; }
    bool isInterned() const { return (info & internedBit) != 0; }

    dbm_bound_t* bounds() { return reinterpret_cast<dbm_bound_t*>(this + 1); }
    const dbm_bound_t* bounds() const { return reinterpret_cast<const dbm_bound_t*>(this + 1); }

    static constexpr uint64_t bytesFor(uint32_t n) {
        return sizeof(DBMNode) + uint64_t{n} * n * sizeof(dbm_bound_t);
    }
};

static_assert(sizeof(DBMNode) % alignof(dbm_bound_t) == 0);

#endif
