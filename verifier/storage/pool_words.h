#ifndef TESSEL_VERIFIER_STORAGE_POOL_WORDS_H
#define TESSEL_VERIFIER_STORAGE_POOL_WORDS_H

// Pool blocks that hold pointers. A DataAllocator only promises 4-byte
// alignment, but its pools start 8-byte aligned, so an allocator from which
// every block is taken with an even number of words hands out nothing but
// 8-byte aligned blocks. Every store and state set that shares one allocator
// goes through these two functions.

#include <cstdint>

#include "base/data_allocator.h"

namespace storage {

constexpr uint32_t evenWords(uint32_t n) {
    return n + (n & 1);
}

inline uint32_t* allocateEven(DataAllocator& allocator, uint32_t n) {
    return allocator.allocate(evenWords(n));
}

inline void deallocateEven(DataAllocator& allocator, uint32_t* block, uint32_t n) {
    allocator.deallocate(block, evenWords(n));
}

// The same as the callbacks of the zone writers: (n, allocator) and
// (block, n, allocator).
inline uint32_t* allocateEvenCallback(uint32_t n, void* allocator) {
    return allocateEven(*static_cast<DataAllocator*>(allocator), n);
}

inline void deallocateEvenCallback(uint32_t* block, uint32_t n, void* allocator) {
    deallocateEven(*static_cast<DataAllocator*>(allocator), block, n);
}

// Words a struct takes in a pool block.
template <typename T>
constexpr uint32_t wordsOf() {
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    return static_cast<uint32_t>(sizeof(T) / sizeof(uint32_t));
}

}  // namespace storage

#endif
