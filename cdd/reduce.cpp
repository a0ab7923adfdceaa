/*
 * Rebuilds a diagram from the top, testing the intervals of clock nodes against the constraints
 * met above them, which the shared path graph holds. cdd_reduce empties that graph and guards the
 * argument; the recursion adds edges before it enters a child and removes them afterwards, so a
 * call that returns leaves the edges as it found them.
 */
#include "cdd/reduce.h"

#include "base/stack_room.h"
#include "cdd/apply_internal.h"
#include "cdd/node_constructors.h"
#include "cdd/path_graph.h"
#include "cdd/protect.h"

cdd_ref_t cdd_reduce_under_path(cdd_ref_t r) {
    base::checkStackRoom();
    if (cdd_is_terminal(r)) return r;
    const uint32_t d = cdd_complement_bit(r);
    const uint32_t level = cdd_node_level(r);
    const cdd_level_t& l = cdd_package.levels[level];
    if (l.type == cdd_level_boolean) {
        const cdd_ref_t low = cdd_reduce_under_path(cdd_node_low(r) ^ d);
        // Reducing the high branch may run a collection, which low must survive.
        cdd_protect(low);
        const cdd_ref_t high = cdd_reduce_under_path(cdd_node_high(r) ^ d);
        const cdd_ref_t result = cdd_make_bool_node(level, low, high);
        cdd_unprotect(low);
        return result;
    }
    const uint32_t i = static_cast<uint32_t>(l.i);
    const uint32_t j = static_cast<uint32_t>(l.j);
    const cdd_pair_t* pairs = cdd_node_pairs(r);
    const uint32_t k = cdd_node_pair_count(r);
    bool changed = false;

    // Leading intervals the path excludes merge into the first one it allows;
    // when only the last is left, every other value is excluded.
    uint32_t s = 0;
    for (;;) {
        cdd_path_add(i, j, pairs[s].bound);
        if (cdd_path_feasible()) break;
        cdd_path_remove(i);
        changed = true;
        // The last interval has no upper bound to add, and its lower bound already follows from
        // the exclusion of all the others, so its child replaces the node.
        if (++s == k - 1) return cdd_reduce_under_path(pairs[s].child ^ d);
    }
    cdd_ref_t current = cdd_reduce_under_path(pairs[s].child ^ d);
    cdd_path_remove(i);
    cdd_protect(current);
    if (current != (pairs[s].child ^ d)) changed = true;
    // The first child is stored without its complement flag; p flips every pair and the finished
    // node alike, so the set stays the same.
    const uint32_t p = cdd_complement_bit(current);

    cdd_pair_frame frame;
    dbm_bound_t previous = pairs[s].bound;
    for (uint32_t q = s + 1; q < k; ++q) {
        const dbm_bound_t upper = pairs[q].bound;
        const cdd_ref_t child = pairs[q].child ^ d;
        cdd_path_add(j, i, cdd_negate_bound(previous));
        if (!cdd_path_feasible()) {
            // Nothing above `previous` is possible: the interval before
            // extends to the end.
            cdd_path_remove(j);
            changed = true;
            break;
        }
        cdd_ref_t t;
        if (upper < dbm_infinity) {
            // This interval needs no test of its own: the path allows a value within the earlier
            // intervals and one above `previous`, and solutions of difference constraints are
            // convex.
            cdd_path_add(i, j, upper);
            t = cdd_reduce_under_path(child);
            cdd_path_remove(i);
        } else {
            t = cdd_reduce_under_path(child);
        }
        if (t != current) {
            frame.push(current ^ p, previous);
            cdd_protect(t);
            current = t;
        }
        cdd_path_remove(j);
        if (t != child) changed = true;
        previous = upper;
    }
    frame.push(current ^ p, dbm_infinity);
    const cdd_ref_t result =
        changed ? cdd_make_interval_node(level, frame.pairs(), frame.count()) ^ p : r;
    const uint32_t count = frame.count();
    // Each entry was protected once, on becoming `current`, so one unprotect per entry balances
    // the counts.
    for (uint32_t q = 0; q < count; ++q) cdd_unprotect(frame.pairs()[q].child);
    return result;
}

cdd_ref_t cdd_reduce(cdd_ref_t cdd) {
    cdd_argument_guard guard(cdd);
    cdd_path_init();
    return cdd_finish(cdd_reduce_under_path(cdd), guard);
}
