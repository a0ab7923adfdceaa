/*
 * Answers yes-or-no questions about an expression's type for the checks. Each predicate gets the
 * type through typeOf and asks it a single question, so none has to test for the empty expression
 * itself.
 */
#include "model/typechecker/expression_predicates.h"

namespace QAMO {

namespace {

// An empty expression gets a default type_t, which belongs to no class, so the predicates below
// answer false for it.
type_t typeOf(const expression_t& expression) {
    return expression.empty() ? type_t() : expression.getType();
}

}  // namespace

bool exprIsCost(const expression_t& expression) {
    return typeOf(expression).is(TYPE_COST);
}

bool exprIsVoid(const expression_t& expression) {
    return typeOf(expression).is(TYPE_VOID);
}

bool exprIsInt(const expression_t& expression) {
    return typeOf(expression).is(TYPE_INT);
}

bool exprIsIntegral(const expression_t& expression) {
    return typeOf(expression).isIntegral();
}

bool exprIsClock(const expression_t& expression) {
    return typeOf(expression).is(TYPE_CLOCK);
}

bool exprIsDiff(const expression_t& expression) {
    return typeOf(expression).is(TYPE_DIFF);
}

bool exprIsInvariant(const expression_t& expression) {
    return typeOf(expression).isInvariant();
}

bool exprIsGuard(const expression_t& expression) {
    return typeOf(expression).isGuard();
}

bool exprIsConstraint(const expression_t& expression) {
    return typeOf(expression).isConstraint();
}

// A conjunction holding a rate fails the first test and is recognised by its own type instead.
bool exprIsInvariantOrRate(const expression_t& expression) {
    return exprIsInvariant(expression) || typeOf(expression).is(TYPE_INVARIANT_RATE);
}

}  // namespace QAMO
