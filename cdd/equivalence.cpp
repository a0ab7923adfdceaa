/*
 * Compares diagrams by the valuations they hold, and uses that comparison to simplify them. merge
 * rebuilds a diagram from the top, joining neighbouring intervals before it descends into the
 * joined child. Handles keep the intermediate diagrams referenced while further operations create
 * nodes.
 */
#include "cdd/equivalence.h"

#include "base/stack_room.h"
#include "cdd/apply.h"
#include "cdd/apply_internal.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/node_constructors.h"
#include "cdd/protect.h"
#include "cdd/reduce.h"

// The exclusive or may keep paths that no valuation satisfies, so it is compared with false only
// after reduction. The inner block drops both handles before the guards end.
bool cdd_equiv(cdd_ref_t a, cdd_ref_t b) {
    cdd_argument_guard ga(a);
    cdd_argument_guard gb(b);
    bool same;
    {
        const CDDHandle difference(cdd_xor(a, b));
        const CDDHandle reduced(cdd_reduce(difference));
        same = reduced == cdd_false;
    }
    gb.end();
    ga.end();
    return same;
}

namespace {

cdd_ref_t merge(cdd_ref_t r) {
    base::checkStackRoom();
    if (cdd_is_terminal(r)) return r;
    const uint32_t c = cdd_complement_bit(r);
    const uint32_t level = cdd_node_level(r);
    if (cdd_level_is_boolean(level)) {
        CDDHandle low(merge(cdd_node_low(r) ^ c));
        CDDHandle high(merge(cdd_node_high(r) ^ c));
        CDDHandle result(cdd_make_bool_node(level, low, high));
        // The children are dropped while result is still referenced. If result is the same diagram
        // as low, dropping low after release would take its last reference and leave it dead.
        low = cdd_false;
        high = cdd_false;
        return result.release();
    }
    const cdd_pair_t* pairs = cdd_node_pairs(r);
    const uint32_t count = cdd_node_pair_count(r);
    CDDHandle result;
    CDDHandle current(pairs[0].child ^ c);
    dbm_bound_t lower = cdd_minus_infinity;
    for (uint32_t k = 0; k + 1 < count; ++k) {
        const dbm_bound_t e = pairs[k].bound;
        const dbm_bound_t next = pairs[k + 1].bound;
        const cdd_ref_t nextChild = pairs[k + 1].child ^ c;
        // Can one child serve (lower, next] with the same set?
        CDDHandle here(cdd_interval(level, lower, e));
        CDDHandle there(cdd_interval(level, e, next));
        CDDHandle both(cdd_interval(level, lower, next));
        CDDHandle left(cdd_and(current, here));
        CDDHandle right(cdd_and(nextChild, there));
        CDDHandle separate(cdd_or(left, right));
        CDDHandle joined(cdd_or(current, nextChild));
        CDDHandle merged(cdd_and(joined, both));
        // With bounds 3 and 8 and children A and B, this asks whether A up to 3 together with B
        // from there to 8 equals (A or B) up to 8. Equal children always pass; different ones pass
        // when neither adds anything in the other's interval. On success lower stays, so the
        // joined interval can grow further.
        if (cdd_equiv(separate, merged)) {
            current = joined;
        } else {
            CDDHandle child(merge(current));
            CDDHandle term(cdd_and(child, here));
            result = cdd_or(result, term);
            current = nextChild;
            lower = e;
        }
    }
    // The loop adds an interval only when the next one cannot join it, so the last one, reaching
    // to infinity, is still open here.
    CDDHandle child(merge(current));
    CDDHandle last(cdd_interval(level, lower, dbm_infinity));
    CDDHandle term(cdd_and(child, last));
    result = cdd_or(result, term);
    child = cdd_false;
    last = cdd_false;
    term = cdd_false;
    current = cdd_false;
    return result.release();
}

}  // namespace

cdd_ref_t cdd_merge_intervals(cdd_ref_t cdd) {
    cdd_argument_guard guard(cdd);
    return cdd_finish(merge(cdd), guard);
}
