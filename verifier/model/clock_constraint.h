#ifndef TESSEL_VERIFIER_MODEL_CLOCK_CONSTRAINT_H
#define TESSEL_VERIFIER_MODEL_CLOCK_CONSTRAINT_H

// One clock difference constraint x_i - x_j < bound (strict) or <= bound,
// whose clock indices and bound are compiled expressions evaluated on the
// state. A value: copies share the expressions.

#include <cstdint>
#include <memory>
#include <set>

#include "model/position.h"
#include "verifier/model/difference_bound_log.h"
#include "verifier/model/expression.h"
#include "verifier/model/value_set.h"

class PublicState;

struct ClockConstraint {
    ClockConstraint(ExpressionRef i, ExpressionRef j, ExpressionRef bound, bool strict,
                    std::set<int32_t> possibleI, std::set<int32_t> possibleJ, int32_t lower,
                    int32_t upper, QAMO::position_t position = {});
    // The bound's values are shared with whoever made them, who may narrow
    // them until the constraint is first read: the compiler learns what a
    // variable can hold only once every write of the model is compiled.
    // With `negated` the bound takes the negations of those values.
    ClockConstraint(ExpressionRef i, ExpressionRef j, ExpressionRef bound, bool strict,
                    std::set<int32_t> possibleI, std::set<int32_t> possibleJ,
                    std::shared_ptr<const ValueSet> values, bool negated,
                    QAMO::position_t position = {});

    // x_j - x_i <= -bound for a strict constraint, x_j - x_i < -bound for a
    // non-strict one, with the index sets swapped and the values negated.
    ClockConstraint negate() const;

    // Calls f(first, last) for every run of the bound's values, ascending.
    // A negated run is [-last, -first] in wrapping arithmetic, so a run
    // starting at the smallest integer comes out with first > last.
    template <typename F>
    void forEachBoundRun(F f) const;
    // Smallest and largest value of the bound, negated as the runs are; the
    // values must not be empty.
    int32_t lower() const;
    int32_t upper() const;

    // Evaluates i, j and the bound and writes the triple (i, j, encoded
    // bound) into out. With relaxLowerStrict a strict constraint whose i is
    // the reference clock is encoded non-strict. A clock index outside
    // [0, clocks) or a bound of magnitude 2^28 or more raises
    // CannotEvaluateExpression at the constraint's position. A difference
    // of two clocks whose bounds are taken by evaluation is logged.
    void encode(PublicState* state, uint32_t clocks, bool relaxLowerStrict, int32_t* out) const;
    // Evaluates and logs as encode does, raising what it raises, without
    // encoding: for a search that splits along a bound before it meets it.
    void logBound(PublicState* state, uint32_t clocks) const {
        int32_t unused[3];
        encode(state, clocks, false, unused);
    }

    // The difference normalisation splits along the values this
    // comparison's bound is found to have in the search (DifferenceBoundLog)
    // rather than along every value it can have, unless the search takes
    // every value: it has a log and more than one value, however few. Only
    // once the values are settled.
    bool boundsByEvaluation() const;
    // The shared values were narrowed (Compiler::narrowBoundValues): what
    // boundsByEvaluation found is found again.
    void valuesNarrowed() const { manyValues = -1; }

    ExpressionRef i;
    ExpressionRef j;
    ExpressionRef bound;
    bool strict;
    // Clock indices that i and j can take; the normalisation reads them.
    std::set<int32_t> possibleI;
    std::set<int32_t> possibleJ;
    // Values the bound can take, negated when `negated` is set.
    std::shared_ptr<const ValueSet> values;
    bool negated = false;
    // Model text the constraint came from, for run-time errors.
    QAMO::position_t position;
    // Where the evaluated differences go; none for a comparison made
    // outside a compiled network, which always takes every value.
    std::shared_ptr<DifferenceBoundLog> log;

  private:
    void logEvaluation(int32_t first, int32_t second, int32_t constant) const;

    // Whether the values are more than one: -1 not yet known.
    mutable int8_t manyValues = -1;
};

template <typename F>
void ClockConstraint::forEachBoundRun(F f) const {
    const std::vector<ValueSet::Run>& runs = values->runs();
    if (!negated) {
        for (const ValueSet::Run& run : runs) f(run.first, run.last);
        return;
    }
    auto negation = [](int32_t value) {
        return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
    };
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        f(negation(run->last), negation(run->first));
    }
}

#endif
