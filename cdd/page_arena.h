#ifndef TESSEL_CDD_PAGE_ARENA_H
#define TESSEL_CDD_PAGE_ARENA_H

// The memory every diagram node lives in: one reservation of 4 GiB of address
// space, aligned on 64 KiB, committed page by page as the node tables grow.
// Node references are 32-bit offsets into it, so a reference fits one word
// whatever the address of the reservation, and the 64 KiB page that holds a
// node (its offset with the low 16 bits cleared) is found from the reference
// alone. The first page is committed with the reservation and holds the
// terminal node; offset 0 stays unused, so no node has the null reference.

#include <cstdint>

constexpr uint32_t cdd_page_size = 0x10000;

// Null while no reservation exists.
extern uint8_t* cdd_arena_base;

// Reserves the address space and commits the first page; throws
// std::bad_alloc when the system refuses.
void cdd_arena_reserve();

// Returns every page to the system.
void cdd_arena_release();

// Commits the next `bytes` (a multiple of the page size) and returns their
// offset; throws std::bad_alloc when the reservation is used up or the
// system refuses to commit.
uint32_t cdd_arena_take(uint32_t bytes);

// Pages committed so far, the first one included.
uint32_t cdd_arena_pages();

inline uint32_t* cdd_arena_words(uint32_t offset) {
    return reinterpret_cast<uint32_t*>(cdd_arena_base + offset);
}

#endif
