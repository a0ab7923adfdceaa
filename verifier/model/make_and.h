#ifndef TESSEL_VERIFIER_MODEL_MAKE_AND_H
#define TESSEL_VERIFIER_MODEL_MAKE_AND_H

// The conjunction of two formulas. Two plain clock conjunctions become one
// clock conjunction holding a's constraints, then b's: a itself, extended in
// place, when the handle passed in is its only holder, otherwise a new one,
// so a formula that someone else holds never changes. Anything else becomes
// a new AndExpr(a, b).

#include "verifier/model/tctl_expression.h"

TCTLExpressionRef makeAnd(TCTLExpressionRef a, TCTLExpressionRef b);

#endif
