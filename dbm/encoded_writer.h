#ifndef TESSEL_DBM_ENCODED_WRITER_H
#define TESSEL_DBM_ENCODED_WRITER_H

// Writing a closed, non-empty zone as an encoded block (dbm/encoded_dbm.h).
// The writer asks allocate for prefix + size words and writes the block from
// word prefix on, leaving the first prefix words to the caller; it returns
// the whole array. release is never called by the writers; it is part of the
// allocation record so that the caller can give the array back later.

#include <cstdint>

#include "base/allocator.h"
#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"

using dbm_allocate_words_t = decltype(base_allocator_t::allocate);
using dbm_release_words_t = decltype(base_allocator_t::release);

// A full copy, or with minimal set the minimal graph, in 16-bit values when
// allow16 is set and every finite entry fits. Zones of dimension 2 or less
// have their own short forms whatever the flags.
uint32_t* dbm_write_encoded(const dbm_bound_t* dbm, uint32_t n, bool minimal, bool allow16,
                            void* context, dbm_allocate_words_t allocate,
                            dbm_release_words_t release, uint32_t prefix);

// The minimal form from a graph the caller computed with dbm_minimal_graph;
// the implied lower bounds are dropped from matrix in place first.
uint32_t* dbm_write_encoded_graph(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix,
                                  uint32_t count, bool allow16, void* context,
                                  dbm_allocate_words_t allocate, dbm_release_words_t release,
                                  uint32_t prefix);

inline uint32_t* dbm_write_encoded(const dbm_bound_t* dbm, uint32_t n, bool minimal, bool allow16,
                                   const base_allocator_t& allocator, uint32_t prefix) {
    return dbm_write_encoded(dbm, n, minimal, allow16, allocator.context, allocator.allocate,
                             allocator.release, prefix);
}

#endif
