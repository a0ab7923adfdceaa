/*
 * Builds diagram nodes so that equal ones share one reference. Both constructors deal with trivial
 * input first, then hash the content, search the ordered chain in the level's subtable and return
 * a match after cdd_revive. On a miss they protect the children, allocate, fill in the node and
 * link it where the search ended. The order matters because the allocation may run a collection.
 */
#include "cdd/node_constructors.h"

#include <bit>
#include <cstring>

#include "cdd/node_table.h"
#include "cdd/package_state.h"
#include "cdd/protect.h"

namespace {

// The link at which a node with the key belongs in its ordered chain: the
// first node not greater than the key follows it. Returns that node.
uint32_t* bool_position(const cdd_subtable_t* sub, uint32_t hash, cdd_ref_t low, cdd_ref_t high) {
    // Chains run from the greatest key to the smallest, with low as the more significant half. The
    // sentinel's key is 0, so the loop ends without a null test.
    const uint64_t key = (uint64_t{low} << 32) | high;
    uint32_t* link = &sub->buckets[hash >> sub->shift];
    for (;;) {
        uint32_t* words = cdd_arena_words(*link);
        const uint64_t found = (uint64_t{words[2]} << 32) | words[3];
        if (found <= key) return link;
        link = &words[0];
    }
}

static_assert(std::endian::native == std::endian::little);

// The order of an unsigned byte comparison of the two pair lists in memory
// (as memcmp has it), a word at a time: byte-swapped little-endian words
// compare like their bytes.
int compare_pairs(const uint32_t* a, const cdd_pair_t* pairs, uint32_t n) {
    const uint32_t* b = reinterpret_cast<const uint32_t*>(pairs);
    for (uint32_t k = 0; k < 2 * n; ++k) {
        // Byte order differs from numeric order: 0x100 lies in memory as 00 01 00 00 and so sorts
        // before 1, which lies there as 01 00 00 00.
        if (a[k] != b[k]) return __builtin_bswap32(a[k]) < __builtin_bswap32(b[k]) ? -1 : 1;
    }
    return 0;
}

uint32_t* interval_position(const cdd_subtable_t* sub, uint32_t hash, const cdd_pair_t* pairs,
                            uint32_t n) {
    uint32_t* link = &sub->buckets[hash >> sub->shift];
    for (;;) {
        uint32_t* words = cdd_arena_words(*link);
        if (compare_pairs(words + 2, pairs, n) <= 0) return link;
        link = &words[0];
    }
}

void link_node(cdd_node_table_t* table, cdd_subtable_t* sub, uint32_t* link, cdd_ref_t node) {
    cdd_arena_words(node)[0] = *link;
    *link = node;
    // From the starting capacity of 1024, the 1025th key triggers the first doubling. That
    // replaces the bucket array, so link must not be used afterwards.
    if (++sub->keys > sub->capacity) cdd_rehash_level(table, sub);
}

}  // namespace

cdd_ref_t cdd_make_bool_node(uint32_t level, cdd_ref_t low, cdd_ref_t high) {
    if (low == high) return low;
    // Moving the complement from low to the result lets a function and its complement share one
    // node: (not a, b) is stored as (a, not b) and returned complemented.
    const uint32_t c = cdd_complement_bit(low);
    low ^= c;
    high ^= c;
    cdd_node_table_t* table = cdd_bool_table();
    cdd_subtable_t* sub = cdd_subtable(table, level);
    const uint32_t hash = cdd_hash_bool_node(low, high);
    uint32_t* link = bool_position(sub, hash, low, high);
    const uint32_t* found = cdd_arena_words(*link);
    if (*link != table->sentinel && found[2] == low && found[3] == high) {
        const cdd_ref_t node = *link;
        cdd_revive(node);
        return node | c;
    }
    cdd_protect(low);
    cdd_protect(high);
    const uint32_t collections = table->collections;
    const cdd_ref_t node = cdd_alloc_node(table);
    // A collection can free the very node whose chain word link points to, so the search is
    // repeated. The hash still holds because the content is unchanged.
    if (table->collections != collections) link = bool_position(sub, hash, low, high);
    uint32_t* words = cdd_arena_words(node);
    words[1] = level;
    words[2] = low;
    words[3] = high;
    link_node(table, sub, link, node);
    return node | c;
}

cdd_ref_t cdd_make_interval_node(uint32_t level, const cdd_pair_t* pairs, uint32_t n) {
    if (n == 0) return cdd_null;
    if (n == 1) return pairs[0].child;
    cdd_node_table_t* table = cdd_interval_table(n);
    cdd_subtable_t* sub = cdd_subtable(table, level);
    const uint32_t hash = cdd_hash_interval_node(reinterpret_cast<const uint32_t*>(pairs), n);
    uint32_t* link = interval_position(sub, hash, pairs, n);
    if (*link != table->sentinel && compare_pairs(cdd_arena_words(*link) + 2, pairs, n) == 0) {
        const cdd_ref_t node = *link;
        cdd_revive(node);
        return node;
    }
    for (uint32_t k = 0; k < n; ++k) cdd_protect(pairs[k].child);
    const uint32_t collections = table->collections;
    const cdd_ref_t node = cdd_alloc_node(table);
    if (table->collections != collections) link = interval_position(sub, hash, pairs, n);
    uint32_t* words = cdd_arena_words(node);
    // Storing the bare level also clears the count, the visited mark and the dead flag, which
    // makes the node a fresh result.
    words[1] = level;
    std::memcpy(words + 2, pairs, 8 * size_t{n});
    link_node(table, sub, link, node);
    return node;
}
