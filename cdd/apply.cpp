/*
 * Combines two decision diagrams by and or exclusive or, and builds if-then-else and interval
 * restriction from and alone. The entry points guard their arguments, write the operator into the
 * shared cdd_package, where the recursion reads it, and pass the result through cdd_finish. The
 * recursion tries the terminal rules, then a cache, and otherwise splits both operands at the
 * smaller of their two levels.
 */
#include "cdd/apply.h"

#include "base/stack_room.h"
#include "cdd/apply_internal.h"
#include "cdd/interval.h"
#include "cdd/node_constructors.h"
#include "cdd/protect.h"
#include "cdd/reference_count.h"

bool cdd_apply_terminal_rule(cdd_ref_t a, cdd_ref_t b, uint32_t op, cdd_ref_t* result) {
    if (op == cdd_op_and) {
        if (a == b || b == cdd_true) {
            *result = a;
        } else if (a == cdd_false || b == cdd_false || a == cdd_not(b)) {
            *result = cdd_false;
        } else if (a == cdd_true) {
            *result = b;
        } else {
            return false;
        }
        return true;
    }
    // Any operator other than and is handled as exclusive or, so combining with true gives the
    // complement of the other operand.
    if (a == b) {
        *result = cdd_false;
    } else if (a == cdd_not(b)) {
        *result = cdd_true;
    } else if (a == cdd_false) {
        *result = b;
    } else if (b == cdd_false) {
        *result = a;
    } else if (a == cdd_true) {
        *result = cdd_not(b);
    } else if (b == cdd_true) {
        *result = cdd_not(a);
    } else {
        return false;
    }
    return true;
}

cdd_ref_t cdd_apply_recursion(cdd_ref_t a, cdd_ref_t b) {
    base::checkStackRoom();
    cdd_package_t& p = cdd_package;
    const uint32_t op = p.op;
    cdd_ref_t result;
    if (cdd_apply_terminal_rule(a, b, op, &result)) return result;
    // Both operators are commutative, so ordering the operands lets (a, b) and (b, a) share one
    // cache entry.
    if (a > b) {
        const cdd_ref_t t = a;
        a = b;
        b = t;
    }
    const uint32_t slot =
        cdd_apply_cache_index(a, b, op, static_cast<uint32_t>(p.applyCache.size()));
    {
        const cdd_cache_entry_t& e = p.applyCache[slot];
        if (e.a == a && e.b == b && e.tag == op) {
            // Storing a result takes no reference, so its node may have fallen out of use since
            // and is revived before it is returned.
            cdd_revive(e.result);
            return e.result;
        }
    }

    const uint32_t levelA = cdd_level_of(a);
    const uint32_t levelB = cdd_level_of(b);
    const uint32_t top = levelA < levelB ? levelA : levelB;
    if (cdd_level_is_boolean(top)) {
        const cdd_ref_t low =
            cdd_apply_recursion(cdd_low_cofactor(a, top), cdd_low_cofactor(b, top));
        // Building the high branch creates nodes, and low must survive that until the new node
        // refers to it.
        cdd_protect(low);
        const cdd_ref_t high =
            cdd_apply_recursion(cdd_high_cofactor(a, top), cdd_high_cofactor(b, top));
        result = cdd_make_bool_node(top, low, high);
        cdd_unprotect(low);
    } else {
        const cdd_pair_view va(a, top);
        const cdd_pair_view vb(b, top);
        cdd_pair_frame frame;
        const cdd_ref_t first = cdd_apply_recursion(va.child(0), vb.child(0));
        cdd_protect(first);
        // The complement of the first child is moved out to the whole node: children are stored
        // with c applied and the result has c applied again, which cancels out.
        const uint32_t c = cdd_complement_bit(first);
        cdd_ref_t current = first;
        uint32_t ia = 0;
        uint32_t ib = 0;
        for (;;) {
            // Walks both interval lists in step, always to the nearer upper bound. With bounds 3,
            // infinity and 3, 5, infinity, both advance at 3 and the second alone at 5, giving
            // three child pairs.
            const dbm_bound_t m = va.bound(ia) < vb.bound(ib) ? va.bound(ia) : vb.bound(ib);
            if (m == dbm_infinity) break;
            if (va.bound(ia) == m) ++ia;
            if (vb.bound(ib) == m) ++ib;
            const cdd_ref_t next = cdd_apply_recursion(va.child(ia), vb.child(ib));
            // Neighbouring intervals with the same result merge; one is pushed, with m as its
            // upper end, when the result changes.
            if (next != current) {
                frame.push(current ^ c, m);
                cdd_protect(next);
                current = next;
            }
        }
        frame.push(current ^ c, dbm_infinity);
        result = cdd_make_interval_node(top, frame.pairs(), frame.count()) ^ c;
        const uint32_t count = frame.count();
        for (uint32_t k = 0; k < count; ++k) cdd_unprotect(frame.pairs()[k].child);
    }
    p.applyCache[slot] = {result, a, b, op};
    return result;
}

cdd_ref_t cdd_apply(cdd_ref_t a, cdd_ref_t b, uint32_t op) {
    cdd_argument_guard ga(a);
    cdd_argument_guard gb(b);
    cdd_package.op = op;
    return cdd_finish(cdd_apply_recursion(a, b), ga, gb);
}

cdd_ref_t cdd_ite(cdd_ref_t f, cdd_ref_t g, cdd_ref_t h) {
    cdd_argument_guard gf(f);
    cdd_argument_guard gg(g);
    cdd_argument_guard gh(h);
    cdd_package.op = cdd_op_and;
    const cdd_ref_t x = cdd_apply_recursion(f, g);
    cdd_protect(x);
    const cdd_ref_t y = cdd_apply_recursion(cdd_not(f), h);
    cdd_protect(y);
    // By De Morgan, the complement of z is x or y, that is (f and g) or (not f and h).
    const cdd_ref_t z = cdd_apply_recursion(cdd_not(x), cdd_not(y));
    // z may share nodes with x and y, so it is protected before they are dropped.
    cdd_protect(z);
    cdd_deref(x);
    cdd_deref(y);
    cdd_unprotect(z);
    return cdd_finish(cdd_not(z), gf, gg, gh);
}

cdd_ref_t cdd_and_interval(cdd_ref_t a, uint32_t level, dbm_bound_t lower, dbm_bound_t upper) {
    if (lower <= cdd_minus_infinity && upper >= dbm_infinity) return a;
    cdd_argument_guard ga(a);
    const cdd_ref_t interval = cdd_interval(level, lower, upper);
    cdd_protect(interval);
    cdd_package.op = cdd_op_and;
    const cdd_ref_t result = cdd_apply_recursion(a, interval);
    cdd_protect(result);
    cdd_deref(interval);
    cdd_unprotect(result);
    return cdd_finish(result, ga);
}
