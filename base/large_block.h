#ifndef TESSEL_BASE_LARGE_BLOCK_H
#define TESSEL_BASE_LARGE_BLOCK_H

// Large zero-filled blocks for memory the search reads at random (the pools
// of packed states). They come straight from the system, aligned to 2 MiB and marked as wanting 2 MiB pages where
// the system grants them on request: with 4 KiB pages, a state store of a
// few tens of MiB misses the address-translation caches on most accesses.
// Pages are still backed only once touched, so a block filled from its
// start holds at most one large page more than it uses.

#include <cstddef>

// Throws std::bad_alloc when the system refuses.
void* base_large_block_allocate(std::size_t bytes);
// Gives back a block from base_large_block_allocate with the same size.
void base_large_block_release(void* block, std::size_t bytes) noexcept;

#endif
