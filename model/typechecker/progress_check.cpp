/*
 * Checks that a progress measure, and its guard if there is one, are integral.
 */
#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/type_checker.h"

namespace QAMO {

void TypeChecker::visitProgressMeasure(progress_t& progress) {
    typeCheckExpression(progress.guard);
    typeCheckExpression(progress.measure);
    if (!progress.guard.empty() && !exprIsIntegral(progress.guard)) {
        handleError(progress.guard, "Progress measure must evaluate to a boolean");
    }
    // Unlike the guard, the measure is required: an empty one has no integral type and is
    // rejected.
    if (!exprIsIntegral(progress.measure)) {
        handleError(progress.measure, "Progress measure must evaluate to a value");
    }
}

}  // namespace QAMO
