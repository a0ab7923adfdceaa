/*
 * Chains two searches so that states found by the first become starting points of the second. Only
 * the liveness checker is a member, so each call that must reach both searches is passed to the
 * reachability search by hand.
 */
#include "verifier/filters/leads_to_checker.h"

#include "pipeline/property_keys.h"
#include "verifier/filters/liveness_checker.h"
#include "verifier/filters/reachability_filter.h"
#include "verifier/model/bug.h"
#include "verifier/model/or_expr.h"

LeadsToChecker::LeadsToChecker(ReachabilityFilter* reachability,
                               const FilterConfiguration& configuration)
    : reachability(reachability), liveness(LivenessChecker::create(configuration)) {
    members.add(liveness);
}

void LeadsToChecker::setProperty(const char* key, const void* value) {
    if (key != pipeline::KEY_EXPRESSION) {
        reachability->setProperty(key, value);
        CompoundFilter::setProperty(key, value);
        return;
    }
    // The cast back from void assumes the value was stored as a TCTLExpression pointer; a null
    // value ends in the Bug below.
    auto* formula = dynamic_cast<OrExpr*>(static_cast<TCTLExpression*>(const_cast<void*>(value)));
    if (formula == nullptr) throw Bug("A leads-to formula is a disjunction of its two sides");
    reachability->setProperty(key, formula->getFirst());
    const TCTLExpressionRef notQ = formula->getSecond()->negate();
    liveness->setProperty(key, notQ.get());
}

void LeadsToChecker::initialise() {
    // Both connections are made before either search is initialised.
    reachability->connect(liveness);
    liveness->connect(next);
    reachability->initialise();
    CompoundFilter::initialise();
}

void LeadsToChecker::finish() {
    reachability->finish();
    CompoundFilter::finish();
}

bool LeadsToChecker::put(SymbolicState* state) {
    return reachability->put(state);
}
