/*
 * Evaluates the deadlock formula through a reference-counted helper, which is either built here
 * for a system or taken over ready for use.
 */
#include "verifier/filters/cdd_deadlock_expr.h"

#include <utility>

#include "pipeline/property_keys.h"
#include "verifier/filters/not_deadlock_expr.h"
#include "verifier/model/tctl_visitor.h"

CDDDeadlockExpr::CDDDeadlockExpr(System* system) : helper(new DeadlockHelper()) {
    // The system must be set before initialise, which readies the helper's whole pipeline.
    helper->setProperty(pipeline::KEY_SYSTEM, system);
    helper->initialise();
}

CDDDeadlockExpr::CDDDeadlockExpr(DeadlockHelperRef helper) : helper(std::move(helper)) {}

void CDDDeadlockExpr::accept(TCTLVisitor& visitor) {
    visitor.visitCDDDeadlockExpr(this);
}

TCTLExpressionRef CDDDeadlockExpr::negate() {
    return TCTLExpressionRef(new NotDeadlockExpr(helper));
}

CDDHandle CDDDeadlockExpr::satisfyingPart(SymbolicState* state) {
    return helper->compute(state);
}
