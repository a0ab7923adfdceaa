#include "base/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* base_large_block_allocate(std::size_t bytes) {
    const std::size_t length = roundUp(bytes == 0 ? 1 : bytes, 4096);
    // Over-ask by one large page and cut the ends so the block starts on a
    // large-page boundary: only whole aligned 2 MiB ranges can be backed by
    // one large page.
    const std::size_t mapped = length + kLargePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = roundUp(start, kLargePage);
    if (aligned != start) munmap(raw, aligned - start);
    const std::size_t tail = start + mapped - (aligned + length);
    if (tail != 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Advice only: where large pages are off, the block keeps small ones.
    madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

void base_large_block_release(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    munmap(block, roundUp(bytes == 0 ? 1 : bytes, 4096));
}
