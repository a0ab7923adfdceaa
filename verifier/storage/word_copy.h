#ifndef TESSEL_VERIFIER_STORAGE_WORD_COPY_H
#define TESSEL_VERIFIER_STORAGE_WORD_COPY_H

// Copies and zero fills of the stores: short arrays (the common case) on the
// unrolled word loops, long ones on the run-time library's block operations.

#include <cstdint>
#include <cstring>

#include "base/word_array.h"

namespace storage {

constexpr uint32_t kBlockFillThreshold = 200;

inline void copyWords(uint32_t* destination, const uint32_t* source, uint32_t n) {
    if (n < base_block_copy_threshold) {
        base_copy_words(destination, source, n);
    } else {
        std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(uint32_t));
    }
}

inline void copyWords(int32_t* destination, const int32_t* source, uint32_t n) {
    copyWords(reinterpret_cast<uint32_t*>(destination), reinterpret_cast<const uint32_t*>(source),
              n);
}

inline void zeroWords(uint32_t* destination, uint32_t n) {
    if (n < kBlockFillThreshold) {
        base_fill_words(destination, n, 0);
    } else {
        std::memset(destination, 0, static_cast<size_t>(n) * sizeof(uint32_t));
    }
}

inline void zeroWords(int32_t* destination, uint32_t n) {
    zeroWords(reinterpret_cast<uint32_t*>(destination), n);
}

}  // namespace storage

#endif
