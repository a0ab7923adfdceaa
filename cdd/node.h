#ifndef TESSEL_CDD_NODE_H
#define TESSEL_CDD_NODE_H

// Layout of a diagram node in the arena (32-bit words):
//   word 0  next node of its unique-table chain, or of the free list
//   word 1  info: bits 0-19 level, bits 20-29 reference count (1023 sticks),
//           bit 30 the visited mark of traversals, bit 31 the dead flag
//   boolean level:          word 2 low child, word 3 high child
//   clock-difference level: n pairs {child, upper bound}, bounds strictly
//                           increasing, the last one dbm_infinity
// The low child and the first child of a pair list are never complemented.
//
// A node whose count is 0 is either dead (released: the flag is set, it is
// counted among its table's dead nodes, it may be revived by a lookup or a
// cache hit, and a collection frees it) or a fresh result nobody has
// referenced yet (no flag: never freed, never revived).
//
// Every page starts with {previous page of its table, table number}: the
// number is 0 for the boolean table and the pair count for an interval table,
// so the pair count of an interval node is read from its page.

#include <cstdint>

#include "cdd/page_arena.h"
#include "cdd/reference.h"
#include "dbm/bound.h"

struct cdd_pair_t {
    cdd_ref_t child;
    dbm_bound_t bound;
};
static_assert(sizeof(cdd_pair_t) == 8);

constexpr uint32_t cdd_level_mask = 0xfffff;
constexpr uint32_t cdd_terminal_level = 0xfffff;
constexpr uint32_t cdd_count_shift = 20;
constexpr uint32_t cdd_count_mask = 0x3ffu << cdd_count_shift;
constexpr uint32_t cdd_count_max = 1023;
constexpr uint32_t cdd_visited_bit = 1u << 30;
constexpr uint32_t cdd_dead_bit = 1u << 31;

// The package's bound for "no lower bound" on a difference.
constexpr dbm_bound_t cdd_minus_infinity = static_cast<dbm_bound_t>(0x80000002u);

// The offset of the first node of a page, after its two header words.
constexpr uint32_t cdd_page_header_bytes = 8;

inline uint32_t* cdd_node_words(cdd_ref_t r) {
    return cdd_arena_words(cdd_regular(r));
}
inline uint32_t& cdd_node_info(cdd_ref_t r) {
    return cdd_node_words(r)[1];
}
inline uint32_t cdd_node_level(cdd_ref_t r) {
    return cdd_node_info(r) & cdd_level_mask;
}
inline uint32_t cdd_node_refs(cdd_ref_t r) {
    return (cdd_node_info(r) & cdd_count_mask) >> cdd_count_shift;
}
inline bool cdd_node_is_dead(cdd_ref_t r) {
    return (cdd_node_info(r) & cdd_dead_bit) != 0;
}
inline cdd_ref_t cdd_node_low(cdd_ref_t r) {
    return cdd_node_words(r)[2];
}
inline cdd_ref_t cdd_node_high(cdd_ref_t r) {
    return cdd_node_words(r)[3];
}
inline cdd_pair_t* cdd_node_pairs(cdd_ref_t r) {
    return reinterpret_cast<cdd_pair_t*>(cdd_node_words(r) + 2);
}
// The number of the table that owns the node, from the header of its page.
inline uint32_t cdd_node_table_number(cdd_ref_t r) {
    return cdd_arena_words(cdd_regular(r) & ~(cdd_page_size - 1))[1];
}
inline uint32_t cdd_node_pair_count(cdd_ref_t r) {
    return cdd_node_table_number(r);
}

// The upper bound negated into a lower bound of the opposite difference and
// back: "x_i - x_j satisfies b" is "x_j - x_i does not satisfy 1 - b". No
// bound and no lower bound map onto each other.
constexpr dbm_bound_t cdd_negate_bound(dbm_bound_t b) {
    if (b >= dbm_infinity) return cdd_minus_infinity;
    if (b <= cdd_minus_infinity) return dbm_infinity;
    return 1 - b;
}

#endif
