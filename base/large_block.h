#ifndef TESSEL_BASE_LARGE_BLOCK_H
#define TESSEL_BASE_LARGE_BLOCK_H

// Large zero-filled blocks for memory the search reads at random (pools of
// packed states, tables of entries, caches of matrices). They come straight
// from the system, aligned to 2 MiB and marked as wanting 2 MiB pages where
// the system grants them on request: with 4 KiB pages, a state store of a
// few tens of MiB misses the address-translation caches on most accesses.
// Pages are still backed only once touched, so a block filled from its
// start holds at most one large page more than it uses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

// Throws std::bad_alloc when the system refuses.
void* base_large_block_allocate(std::size_t bytes);
// Gives back a block from base_large_block_allocate with the same size.
void base_large_block_release(void* block, std::size_t bytes) noexcept;

// An array of trivial elements in a large block of its own; elements start
// zero.
struct base_large_block_deleter {
    std::size_t bytes = 0;
    void operator()(void* block) const noexcept { base_large_block_release(block, bytes); }
};

template <typename T>
using base_large_array = std::unique_ptr<T[], base_large_block_deleter>;

template <typename T>
base_large_array<T> base_make_large_array(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    return base_large_array<T>(static_cast<T*>(base_large_block_allocate(bytes)),
                               base_large_block_deleter{bytes});
}

#endif
