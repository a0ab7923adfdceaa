#include "verifier/filters/not_deadlock_expr.h"

#include <ostream>
#include <utility>

#include "cdd/apply.h"
#include "cdd/reduce.h"
#include "verifier/filters/cdd_deadlock_expr.h"
#include "verifier/filters/deadlock_split.h"
#include "verifier/model/bug.h"
#include "verifier/model/region_cdd.h"
#include "verifier/model/tctl_visitor.h"

namespace {

// The state's zone without its deadlocked part.
CDDHandle liveParts(DeadlockHelper* helper, SymbolicState* state) {
    const CDDHandle deadlocked = helper->compute(state);
    const CDDHandle zone = region::toCDD(state->zone);
    const CDDHandle rest = cdd_apply(zone, cdd_not(deadlocked), cdd_op_and);
    return CDDHandle(cdd_reduce(rest));
}

}  // namespace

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

bool NotDeadlockExpr::evaluate(PublicState& state) {
    return liveParts(helper.get(), deadlock_split::symbolic(state)).get() != cdd_false;
}

void NotDeadlockExpr::filter(StateList& list) {
    deadlock_split::replaceByParts(
        list,
        [](void* context, SymbolicState* state) {
            return liveParts(static_cast<DeadlockHelper*>(context), state);
        },
        helper.get());
}
