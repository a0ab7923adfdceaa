#ifndef TESSEL_CDD_PAGE_ARENA_H
#define TESSEL_CDD_PAGE_ARENA_H

// The memory every diagram node lives in: a 4 GiB space of 32-bit offsets,
// cut into slots of 16 MiB. Address space is reserved a slot (or, for a node
// larger than one, a run of slots) at a time, only when the pages taken so
// far have used up what is reserved, and committed page by page as the node
// tables grow; so a small model holds a few MiB of address space, never the
// whole offset space. Node references are 32-bit offsets, so a reference
// fits one word whatever the addresses of the reservations, and the 64 KiB
// page that holds a node (its offset with the low 16 bits cleared) is found
// from the reference alone. The first page is committed with the first slot
// and holds the terminal node; offset 0 stays unused, so no node has the
// null reference.

#include <cstdint>

constexpr uint32_t cdd_page_size = 0x10000;
constexpr uint32_t cdd_slot_shift = 24;
constexpr uint64_t cdd_slot_size = uint64_t{1} << cdd_slot_shift;
constexpr uint32_t cdd_slot_count = static_cast<uint32_t>((uint64_t{1} << 32) >> cdd_slot_shift);

// For every slot, the address of offset 0 as seen through that slot's
// reservation (the reservation's address less the slot's first offset), or 0
// while the slot has none.
extern uintptr_t cdd_arena_slots[cdd_slot_count];

// Reserves the first slot and commits the first page; throws std::bad_alloc
// when the system refuses.
void cdd_arena_reserve();

// Returns every reservation to the system.
void cdd_arena_release();

// Commits the next `bytes` (a multiple of the page size), reserving further
// slots when the reserved ones are used up, and returns their offset; the
// bytes are contiguous. Throws std::bad_alloc when the offset space is used
// up or the system refuses to reserve or commit.
uint32_t cdd_arena_take(uint32_t bytes);

// Pages committed so far, the first one included.
uint32_t cdd_arena_pages();

// Bytes of address space reserved so far.
uint64_t cdd_arena_reserved();

inline uint32_t* cdd_arena_words(uint32_t offset) {
    return reinterpret_cast<uint32_t*>(cdd_arena_slots[offset >> cdd_slot_shift] + offset);
}

#endif
