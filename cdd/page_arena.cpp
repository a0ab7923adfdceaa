#include "cdd/page_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

uintptr_t cdd_arena_slots[cdd_slot_count] = {};

namespace {

constexpr uint64_t kOffsetSpace = uint64_t{1} << 32;

struct Reservation {
    // As the system gave it (with the slack for alignment); null for slots
    // taken from the heap.
    void* mapping;
    uint64_t size;
    // Slots taken from the heap when the system refused the address space:
    // the heap's free memory (a search that ran out of memory leaves much
    // of it) still serves them.
    void* heap;
};

// Every reservation, in offset order.
std::vector<Reservation> reservations;
// Offset of the first page not yet committed, and the end of the reserved
// offsets (a slot boundary).
uint64_t committed = 0;
uint64_t reservedEnd = 0;
uint64_t reservedBytes = 0;
uint32_t pages = 0;

// Reserves slots for `bytes` from offset `start` (a slot boundary).
void reserve_slots(uint64_t start, uint64_t bytes) {
    const uint64_t slots = (bytes + cdd_slot_size - 1) >> cdd_slot_shift;
    const uint64_t length = slots << cdd_slot_shift;
    if (start + length > kOffsetSpace) throw std::bad_alloc();
    // The slack lets the slots start on a page boundary, so that the page
    // of an offset is the page of its address.
    const uint64_t size = length + cdd_page_size;
    reservations.reserve(reservations.size() + 1);
    uintptr_t aligned;
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
        reservations.push_back({p, size, nullptr});
        aligned =
            (reinterpret_cast<uintptr_t>(p) + cdd_page_size - 1) & ~uintptr_t{cdd_page_size - 1};
    } else {
        void* block = std::aligned_alloc(cdd_page_size, length);
        if (block == nullptr) throw std::bad_alloc();
        reservations.push_back({nullptr, length, block});
        aligned = reinterpret_cast<uintptr_t>(block);
    }
    for (uint64_t k = 0; k < slots; ++k) {
        cdd_arena_slots[(start >> cdd_slot_shift) + k] = aligned - start;
    }
    reservedEnd = start + length;
    reservedBytes += reservations.back().size;
}

void commit(uint64_t offset, uint64_t bytes) {
    void* start = cdd_arena_words(static_cast<uint32_t>(offset));
    if (reservations.back().heap != nullptr) {
        // Fresh pages of a mapping read as zero; heap memory is made to.
        std::memset(start, 0, bytes);
    } else if (mprotect(start, bytes, PROT_READ | PROT_WRITE) != 0) {
        throw std::bad_alloc();
    }
}

}  // namespace

void cdd_arena_reserve() {
    if (!reservations.empty()) return;
    reserve_slots(0, cdd_slot_size);
    try {
        commit(0, cdd_page_size);
    } catch (...) {
        cdd_arena_release();
        throw;
    }
    committed = cdd_page_size;
    pages = 1;
}

void cdd_arena_release() {
    for (const Reservation& r : reservations) {
        if (r.heap != nullptr) {
            std::free(r.heap);
        } else {
            munmap(r.mapping, r.size);
        }
    }
    reservations.clear();
    reservations.shrink_to_fit();
    for (uintptr_t& slot : cdd_arena_slots) slot = 0;
    committed = 0;
    reservedEnd = 0;
    reservedBytes = 0;
    pages = 0;
}

uint32_t cdd_arena_take(uint32_t bytes) {
    if (reservations.empty() || bytes == 0 || bytes % cdd_page_size != 0) throw std::bad_alloc();
    if (committed + bytes > reservedEnd) {
        // The pages left in the last reservation are skipped: a block never
        // spans two reservations, whose addresses need not be adjacent.
        const uint64_t start = reservedEnd;
        reserve_slots(start, bytes);
        committed = start;
    }
    commit(committed, bytes);
    const uint64_t offset = committed;
    committed += bytes;
    pages += bytes / cdd_page_size;
    return static_cast<uint32_t>(offset);
}

uint32_t cdd_arena_pages() {
    return pages;
}

uint64_t cdd_arena_reserved() {
    return reservedBytes;
}
