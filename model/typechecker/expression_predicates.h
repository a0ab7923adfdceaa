#pragma once

#include "model/expression.h"

namespace QAMO {

// Classes of an expression's type, seen through prefixes, ranges, labels and
// references.  An expression without a type belongs to no class.  The clock
// conditions form a chain: every integral expression is an invariant, every
// invariant a guard, every guard a constraint.

bool exprIsCost(const expression_t& expression);
bool exprIsVoid(const expression_t& expression);
/// int only: a boolean is not an int.
bool exprIsInt(const expression_t& expression);
/// int or bool.
bool exprIsIntegral(const expression_t& expression);
bool exprIsClock(const expression_t& expression);
bool exprIsDiff(const expression_t& expression);
bool exprIsInvariant(const expression_t& expression);
bool exprIsGuard(const expression_t& expression);
bool exprIsConstraint(const expression_t& expression);
/// An invariant, or a conjunction that also holds rate equations.
bool exprIsInvariantOrRate(const expression_t& expression);

}  // namespace QAMO
