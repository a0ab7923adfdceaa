/*
 * Turns a bound on the difference of two clocks into two clock indices and an encoded bound for a
 * given state. encode evaluates the three expressions, rejects what does not fit the zone,
 * compares the constant with the known value set and may log it before writing the result. negate
 * builds the complement over the same set and log, flipping a flag that tells lower, upper and the
 * check to read the set negated.
 */
#include "verifier/model/clock_constraint.h"

#include <cassert>
#include <utility>

#include "dbm/bound.h"
#include "verifier/model/bound_value_check.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/clock_constant_limit.h"
#include "verifier/model/constant.h"
#include "verifier/model/product.h"

namespace {

// Unsigned arithmetic avoids signed overflow: the smallest int32_t maps to itself.
int32_t wrappingNegation(int32_t value) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

}  // namespace

ClockConstraint::ClockConstraint(ExpressionRef i, ExpressionRef j, ExpressionRef bound, bool strict,
                                 std::set<int32_t> possibleI, std::set<int32_t> possibleJ,
                                 int32_t lower, int32_t upper, QAMO::position_t position)
    : ClockConstraint(std::move(i), std::move(j), std::move(bound), strict, std::move(possibleI),
                      std::move(possibleJ),
                      std::make_shared<ValueSet>(ValueSet::range(lower, upper)), false, position) {}

ClockConstraint::ClockConstraint(ExpressionRef i, ExpressionRef j, ExpressionRef bound, bool strict,
                                 std::set<int32_t> possibleI, std::set<int32_t> possibleJ,
                                 std::shared_ptr<const ValueSet> values, bool negated,
                                 QAMO::position_t position)
    : i(std::move(i)),
      j(std::move(j)),
      bound(std::move(bound)),
      strict(strict),
      possibleI(std::move(possibleI)),
      possibleJ(std::move(possibleJ)),
      values(std::move(values)),
      negated(negated),
      position(position) {}

// The complement of i - j <= 5 is j - i < -5: the clocks swap, the bound changes sign and
// strictness flips. The value set stays as it is, and only the flag records the sign.
ClockConstraint ClockConstraint::negate() const {
    ExpressionRef negatedBound(new Product(ExpressionRef(new Constant(-1)), bound));
    ClockConstraint negation(j, i, negatedBound, !strict, possibleJ, possibleI, values, !negated,
                             position);
    negation.log = log;
    return negation;
}

bool ClockConstraint::boundsByEvaluation() const {
    if (!log) return false;
    // A negative manyValues means not counted yet. The answer is then kept, so a set that later
    // crosses between one value and several would leave it stale; the assertion tests for that.
    if (manyValues < 0) manyValues = values->count() > 1 ? 1 : 0;
    assert(manyValues == (values->count() > 1 ? 1 : 0) && "values narrowed without telling");
    return manyValues != 0;
}

void ClockConstraint::logEvaluation(int32_t first, int32_t second, int32_t constant) const {
    // Index 0 is the reference clock, so only differences between two real clocks are recorded,
    // and only when the bound can take more than one value.
    if (first == 0 || second == 0 || !boundsByEvaluation()) return;
    log->record(static_cast<uint32_t>(first), static_cast<uint32_t>(second), constant, strict);
}

int32_t ClockConstraint::lower() const {
    // Negation reverses the order, so the ends trade places: values 2 to 7 give a lower end of -7
    // and an upper end of -2.
    return negated ? wrappingNegation(values->highest()) : values->lowest();
}

int32_t ClockConstraint::upper() const {
    return negated ? wrappingNegation(values->lowest()) : values->highest();
}

void ClockConstraint::encode(PublicState* state, uint32_t clocks, bool relaxLowerStrict,
                             int32_t* out) const {
    const int32_t first = i->evaluate(state);
    const int32_t second = j->evaluate(state);
    const int32_t constant = bound->evaluate(state);
    // The indices are tested before the constant, and out is written after both tests, so a
    // failure leaves it untouched.
    if (first < 0 || static_cast<uint32_t>(first) >= clocks || second < 0 ||
        static_cast<uint32_t>(second) >= clocks) {
        throw CannotEvaluateExpression("Index out of range", position);
    }
    if (!clockConstantFits(constant, clocks)) {
        throw CannotEvaluateExpression("Clock constant is out of range", position);
    }
    bound_values::check(constant, *values, negated, position);
    if (log && !log->everyValue()) logEvaluation(first, second, constant);
    out[0] = first;
    out[1] = second;
    // With first == 0 the constraint is a lower bound on the second clock. Relaxing it turns x >
    // 3, held as 0 - x < -3, into x >= 3; other strict bounds stay strict.
    out[2] = dbm_bound(constant, strict && !(relaxLowerStrict && first == 0));
}
