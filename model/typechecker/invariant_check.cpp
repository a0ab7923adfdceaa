#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/invariant_split.h"
#include "model/typechecker/type_checker.h"

namespace QAMO {

void TypeChecker::visitLocation(location_t& location) {
    expression_t invariant = location.invariant;
    if (invariant.empty() || !typeCheckExpression(invariant)) {
        return;
    }
    if (!exprIsInvariantOrRate(invariant)) {
        handleError(invariant, "Expression of type " + invariant.getType().toString() +
                                   " cannot be used as an invariant");
        return;
    }
    if (!hasNoSideEffect(invariant)) {
        handleError(invariant, "Invariant must be side effect free");
        return;
    }
    // The compiler reads the clock part as the invariant and the first rate as
    // the location's cost rate; further rates are dropped.
    invariant_split_t split;
    splitInvariant(split, invariant);
    location.invariant = split.invariant;
    if (!split.rates.empty()) {
        location.costRate = split.rates.front().second;
    }
}

}  // namespace QAMO
