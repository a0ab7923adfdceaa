#ifndef TESSEL_VERIFIER_MODEL_CLOCK_CONSTRAINT_H
#define TESSEL_VERIFIER_MODEL_CLOCK_CONSTRAINT_H

// One clock difference constraint x_i - x_j < bound (strict) or <= bound,
// whose clock indices and bound are compiled expressions evaluated on the
// state. A value: copies share the expressions.

#include <cstdint>
#include <set>

#include "model/position.h"
#include "verifier/model/expression.h"

class PublicState;

struct ClockConstraint {
    ClockConstraint(ExpressionRef i, ExpressionRef j, ExpressionRef bound, bool strict,
                    std::set<int32_t> possibleI, std::set<int32_t> possibleJ, int32_t lower,
                    int32_t upper, QAMO::position_t position = {});

    // x_j - x_i <= -bound for a strict constraint, x_j - x_i < -bound for a
    // non-strict one, with the index sets swapped and the range negated.
    ClockConstraint negate() const;

    // Evaluates i, j and the bound and writes the triple (i, j, encoded
    // bound) into out. With relaxLowerStrict a strict constraint whose i is
    // the reference clock is encoded non-strict. A clock index outside
    // [0, clocks) or a bound of magnitude 2^28 or more raises
    // CannotEvaluateExpression at the constraint's position.
    void encode(PublicState* state, uint32_t clocks, bool relaxLowerStrict, int32_t* out) const;

    ExpressionRef i;
    ExpressionRef j;
    ExpressionRef bound;
    bool strict;
    // Clock indices that i and j can take; the normalisation reads them.
    std::set<int32_t> possibleI;
    std::set<int32_t> possibleJ;
    // Range of the bound's values.
    int32_t lower;
    int32_t upper;
    // Model text the constraint came from, for run-time errors.
    QAMO::position_t position;
};

#endif
