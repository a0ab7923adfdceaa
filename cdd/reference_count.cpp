#include "cdd/reference_count.h"

#include <cstddef>

#include "cdd/error.h"
#include "cdd/node.h"
#include "cdd/package_state.h"
#include "cdd/protect.h"

namespace {

// The frame of a node's children: low and high of a boolean node, the
// children of an interval node's pairs.
cdd_walk_frame_t children_of(cdd_ref_t node) {
    const uint32_t* words = cdd_node_words(node);
    if (cdd_package.levels[words[1] & cdd_level_mask].type == cdd_level_boolean) {
        return {words + 2, 2, 1};
    }
    static_assert(sizeof(cdd_pair_t) == 2 * sizeof(uint32_t) && offsetof(cdd_pair_t, child) == 0);
    return {words + 2, cdd_node_pair_count(node), 2};
}

void count_death(cdd_ref_t node) {
    cdd_node_table_t* table = cdd_owning_table(node);
    --table->usedNodes;
    ++table->deadNodes;
    ++cdd_subtable(table, cdd_node_level(node))->dead;
}

// Forced inline into the revival walk: the link-time optimiser of the whole
// server left it a call for every node revived.
[[gnu::always_inline]] inline void count_revival(cdd_ref_t node) {
    cdd_node_info(node) &= ~cdd_dead_bit;
    cdd_node_table_t* table = cdd_owning_table(node);
    ++table->usedNodes;
    --table->deadNodes;
    --cdd_subtable(table, cdd_node_level(node))->dead;
}

}  // namespace

void cdd_ref(cdd_ref_t r) {
    if (r == cdd_null || cdd_is_terminal(r) || !cdd_package.initialised) return;
    cdd_protect(r);
}

int cdd_deref(cdd_ref_t r) noexcept {
    if (r == cdd_null || cdd_is_terminal(r) || !cdd_package.initialised) return 0;
    // The walk keeps one frame for each node of the dying chain it is in,
    // and a child lies on a greater level than its parent: the frames never
    // outgrow the room the levels reserved, so nothing here allocates, and
    // handles release their diagrams also while an exception unwinds.
    cdd_walk_frame_t* const frames = cdd_package.walk.get();
    size_t depth = 0;
    cdd_ref_t node = cdd_regular(r);
    for (;;) {
        if (!cdd_is_terminal(node)) {
            uint32_t& info = cdd_node_info(node);
            const uint32_t count = (info & cdd_count_mask) >> cdd_count_shift;
            if (count == 0) return cdd_report_error(cdd_error_double_release);
            if (count != cdd_count_max) {
                info -= 1u << cdd_count_shift;
                if (count == 1) {
                    info |= cdd_dead_bit;
                    count_death(node);
                    frames[depth++] = children_of(node);
                }
            }
        }
        // The next child of the innermost node that has one left.
        while (depth > 0 && frames[depth - 1].left == 0) --depth;
        if (depth == 0) return 0;
        cdd_walk_frame_t& frame = frames[depth - 1];
        node = cdd_regular(*frame.child);
        frame.child += frame.stride;
        --frame.left;
    }
}

void cdd_revive(cdd_ref_t r) noexcept {
    if (r == cdd_null || cdd_is_terminal(r) || !cdd_node_is_dead(r)) return;
    // Frames as in cdd_deref: a revival allocates nothing, so it never stops
    // halfway with a node alive whose children are not.
    cdd_walk_frame_t* const frames = cdd_package.walk.get();
    size_t depth = 0;
    count_revival(cdd_regular(r));
    frames[depth++] = children_of(cdd_regular(r));
    while (depth > 0) {
        cdd_walk_frame_t& frame = frames[depth - 1];
        if (frame.left == 0) {
            --depth;
            continue;
        }
        // Each child takes back the reference this node holds on it; a dead
        // one is revived and its own children follow.
        const cdd_ref_t child = cdd_regular(*frame.child);
        frame.child += frame.stride;
        --frame.left;
        if (cdd_is_terminal(child)) continue;
        uint32_t& info = cdd_node_info(child);
        const bool revive = (info & cdd_dead_bit) != 0;
        if (revive) count_revival(child);
        if ((info & cdd_count_mask) != cdd_count_mask) info += 1u << cdd_count_shift;
        if (revive) frames[depth++] = children_of(child);
    }
}
