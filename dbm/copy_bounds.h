#ifndef TESSEL_DBM_COPY_BOUNDS_H
#define TESSEL_DBM_COPY_BOUNDS_H

#include <cstdint>
#include <cstring>

#include "base/word_array.h"
#include "dbm/bound.h"

// Copies the n * n bounds of a matrix: a word loop for small zones, a block
// copy from base_block_copy_threshold words on.
inline void dbm_copy_bounds(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t n) {
    const uint32_t size = n * n;
    if (size < base_block_copy_threshold) {
        base_copy_words(dst, src, size);
    } else {
        std::memcpy(dst, src, size * sizeof(dbm_bound_t));
    }
}

#endif
