#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/type_checker.h"

namespace QAMO {

void TypeChecker::checkProperty(expression_t query) {
    if (query.empty() || !typeCheckExpression(query)) {
        return;
    }
    if (!hasNoSideEffect(query)) {
        handleError(query, "Property must be side effect free");
    }
    // A state predicate must be something a symbolic state can be tested on.
    if (query.getSize() > 0 && !exprIsConstraint(query[0])) {
        handleError(query[0], "Property must be a constraint");
    }
    if (query.getKind() == LEADSTO && query.getSize() > 1 && !exprIsConstraint(query[1])) {
        handleError(query[1], "Property must be a constraint");
    }
}

}  // namespace QAMO
