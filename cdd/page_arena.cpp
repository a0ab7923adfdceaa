#include "cdd/page_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

uint8_t* cdd_arena_base = nullptr;

namespace {

constexpr uint64_t kReservation = uint64_t{1} << 32;

// The mapping as the system gave it (with the slack for alignment).
void* mapping = nullptr;
uint64_t mappingSize = 0;
// Offset of the first page not yet committed.
uint64_t committed = 0;

}  // namespace

void cdd_arena_reserve() {
    if (cdd_arena_base != nullptr) return;
    const uint64_t size = kReservation + cdd_page_size;
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + cdd_page_size - 1) & ~uintptr_t{cdd_page_size - 1};
    if (mprotect(reinterpret_cast<void*>(aligned), cdd_page_size, PROT_READ | PROT_WRITE) != 0) {
        munmap(p, size);
        throw std::bad_alloc();
    }
    mapping = p;
    mappingSize = size;
    cdd_arena_base = reinterpret_cast<uint8_t*>(aligned);
    committed = cdd_page_size;
}

void cdd_arena_release() {
    if (cdd_arena_base == nullptr) return;
    munmap(mapping, mappingSize);
    mapping = nullptr;
    mappingSize = 0;
    cdd_arena_base = nullptr;
    committed = 0;
}

uint32_t cdd_arena_take(uint32_t bytes) {
    if (cdd_arena_base == nullptr || bytes == 0 || committed + bytes > kReservation) {
        throw std::bad_alloc();
    }
    if (mprotect(cdd_arena_base + committed, bytes, PROT_READ | PROT_WRITE) != 0) {
        throw std::bad_alloc();
    }
    const uint32_t offset = static_cast<uint32_t>(committed);
    committed += bytes;
    return offset;
}

uint32_t cdd_arena_pages() {
    return static_cast<uint32_t>(committed / cdd_page_size);
}
