/*
 * Combines two diagrams and drops what the current path rules out in the same descent.
 * cdd_apply_reduce guards the operands, clears the path graph and puts the operator in
 * cdd_package.op, where apply_reduce reads it. On a clock-difference level the recursion merges
 * the interval lists of both operands and puts the bounds of the chosen interval on the path graph
 * while it computes the child below. It takes them off again before it returns, so each caller
 * finds the path as it left it.
 */
#include "cdd/apply_reduce.h"

#include "base/stack_room.h"
#include "cdd/apply_internal.h"
#include "cdd/node_constructors.h"
#include "cdd/path_graph.h"
#include "cdd/protect.h"
#include "cdd/reduce.h"
#include "cdd/reference_count.h"

namespace {

cdd_ref_t apply_reduce(cdd_ref_t a, cdd_ref_t b) {
    base::checkStackRoom();
    cdd_package_t& pkg = cdd_package;
    const uint32_t op = pkg.op;
    cdd_ref_t result;
    // A decided result can still be a whole diagram, such as one of the operands, and that has not
    // seen the path yet, so it is reduced here.
    if (cdd_apply_terminal_rule(a, b, op, &result)) {
        return cdd_is_terminal(result) ? result : cdd_reduce_under_path(result);
    }
    // Both operators are commutative, so ordering the operands lets one cache entry answer for
    // both orders.
    if (a > b) {
        const cdd_ref_t t = a;
        a = b;
        b = t;
    }
    {
        // Cached results hold for any path, so a hit must still be reduced under this one. What
        // this function returns depends on the path and would be wrong as a cache entry.
        const uint32_t slot =
            cdd_apply_cache_index(a, b, op, static_cast<uint32_t>(pkg.applyCache.size()));
        const cdd_cache_entry_t& e = pkg.applyCache[slot];
        if (e.a == a && e.b == b && e.tag == op) {
            const cdd_ref_t hit = e.result;
            cdd_protect(hit);
            result = cdd_reduce_under_path(hit);
            // The hit may have been dead; it dies again unless the result
            // holds it.
            cdd_protect(result);
            cdd_deref(hit);
            cdd_unprotect(result);
            return result;
        }
    }

    const uint32_t levelA = cdd_level_of(a);
    const uint32_t levelB = cdd_level_of(b);
    const uint32_t top = levelA < levelB ? levelA : levelB;
    if (cdd_level_is_boolean(top)) {
        // A boolean level puts nothing on the path graph. low is protected because computing high
        // creates nodes.
        const cdd_ref_t low = apply_reduce(cdd_low_cofactor(a, top), cdd_low_cofactor(b, top));
        cdd_protect(low);
        const cdd_ref_t high = apply_reduce(cdd_high_cofactor(a, top), cdd_high_cofactor(b, top));
        result = cdd_make_bool_node(top, low, high);
        cdd_unprotect(low);
        return result;
    }

    const cdd_level_t& l = pkg.levels[top];
    const uint32_t i = static_cast<uint32_t>(l.i);
    const uint32_t j = static_cast<uint32_t>(l.j);
    const cdd_pair_view va(a, top);
    const cdd_pair_view vb(b, top);
    uint32_t ia = 0;
    uint32_t ib = 0;
    // The current merged interval ends at the smaller of the two bounds. Lists ending at 3,
    // infinity and 5, infinity give intervals ending at 3, 5 and infinity; a shared bound advances
    // both operands.
    auto boundary = [&] { return va.bound(ia) < vb.bound(ib) ? va.bound(ia) : vb.bound(ib); };
    auto advance_past = [&](dbm_bound_t m) {
        if (va.bound(ia) == m) ++ia;
        if (vb.bound(ib) == m) ++ib;
    };

    // Merged intervals whose upper bound the path excludes are skipped; the
    // last one is all that is left when every other is excluded.
    dbm_bound_t upper;
    for (;;) {
        upper = boundary();
        if (upper == dbm_infinity) return apply_reduce(va.child(ia), vb.child(ib));
        cdd_path_add(i, j, upper);
        if (cdd_path_feasible()) break;
        cdd_path_remove(i);
        advance_past(upper);
    }
    // Only the upper bound is on the path here. The intervals skipped before it were infeasible,
    // so the path already implies the lower bound.
    cdd_ref_t current = apply_reduce(va.child(ia), vb.child(ib));
    cdd_protect(current);
    cdd_path_remove(i);
    // All children are stored with the first child's complement removed, and the finished node
    // gets it back.
    const uint32_t c = cdd_complement_bit(current);

    cdd_pair_frame frame;
    dbm_bound_t passed = upper;
    for (;;) {
        advance_past(passed);
        cdd_path_add(j, i, cdd_negate_bound(passed));
        upper = boundary();
        const bool feasible = cdd_path_feasible();
        if (upper == dbm_infinity && feasible) {
            const cdd_ref_t next = apply_reduce(va.child(ia), vb.child(ib));
            if (next != current) {
                frame.push(current ^ c, passed);
                cdd_protect(next);
                current = next;
            }
        }
        // If nothing above passed is feasible, current can run to infinity, which saves a pair.
        if (upper == dbm_infinity || !feasible) {
            cdd_path_remove(j);
            frame.push(current ^ c, dbm_infinity);
            result = cdd_make_interval_node(top, frame.pairs(), frame.count()) ^ c;
            const uint32_t count = frame.count();
            for (uint32_t k = 0; k < count; ++k) cdd_unprotect(frame.pairs()[k].child);
            return result;
        }
        // This needs no feasibility test: the path allows differences on both sides of passed,
        // hence also some just above it.
        cdd_path_add(i, j, upper);
        const cdd_ref_t next = apply_reduce(va.child(ia), vb.child(ib));
        cdd_path_remove(i);
        cdd_path_remove(j);
        // Equal neighbours share a pair: nothing is pushed, and only passed moves up.
        if (next != current) {
            frame.push(current ^ c, passed);
            cdd_protect(next);
            current = next;
        }
        passed = upper;
    }
}

}  // namespace

cdd_ref_t cdd_apply_reduce(cdd_ref_t a, cdd_ref_t b, uint32_t op) {
    cdd_argument_guard ga(a);
    cdd_argument_guard gb(b);
    cdd_path_init();
    cdd_package.op = op;
    return cdd_finish(apply_reduce(a, b), ga, gb);
}
