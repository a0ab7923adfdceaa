/*
 * Finds the part of a state's zone that is not deadlocked by taking away what the shared helper
 * computes as deadlocked.
 */
#include "verifier/filters/not_deadlock_expr.h"

#include <ostream>
#include <utility>

#include "cdd/apply.h"
#include "cdd/reduce.h"
#include "verifier/filters/cdd_deadlock_expr.h"
#include "verifier/model/region_cdd.h"
#include "verifier/model/tctl_visitor.h"

NotDeadlockExpr::NotDeadlockExpr(DeadlockHelperRef helper) : helper(std::move(helper)) {}

void NotDeadlockExpr::accept(TCTLVisitor& visitor) {
    visitor.visitNotDeadlockExpr(this);
}

std::ostream& NotDeadlockExpr::print(std::ostream& out) const {
    return out << "not deadlock";
}

TCTLExpressionRef NotDeadlockExpr::negate() {
    return TCTLExpressionRef(new CDDDeadlockExpr(helper));
}

CDDHandle NotDeadlockExpr::satisfyingPart(SymbolicState* state) {
    const CDDHandle deadlocked = helper->compute(state);
    const CDDHandle zone = region::toCDD(state->zone);
    // The complement also covers valuations outside the zone; the conjunction with the zone cuts
    // them off, and an empty deadlocked part leaves the whole zone.
    const CDDHandle rest = cdd_apply(zone, cdd_not(deadlocked), cdd_op_and);
    return CDDHandle(cdd_reduce(rest));
}
