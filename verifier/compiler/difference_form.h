#ifndef TESSEL_VERIFIER_COMPILER_DIFFERENCE_FORM_H
#define TESSEL_VERIFIER_COMPILER_DIFFERENCE_FORM_H

// A comparison l ~ r between clock terms and integer terms, rewritten as
// x_i - x_j ~ c: i is the clock with a plus sign in l - r, j the one with a
// minus sign (empty: the reference clock 0), c the integer terms of r minus
// those of l (empty: 0). The type checker lets through only comparisons with
// at most one clock term of each sign.

#include "model/expression.h"

struct DifferenceForm {
    QAMO::expression_t i;
    QAMO::expression_t j;
    QAMO::expression_t c;
};

// Adds the terms of one side; leftSide is true for the left operand. A
// comparison is brought into the form by adding l, then r, to empty parts.
void addDifferenceTerm(DifferenceForm& parts, const QAMO::expression_t& e, bool leftSide);

#endif
