#ifndef TESSEL_VERIFIER_FILTERS_NORMALISATION_INFO_H
#define TESSEL_VERIFIER_FILTERS_NORMALISATION_INFO_H

// The constants clocks are compared with, for one network and one or more
// queries: per clock the largest constant of a lower bound and of an upper
// bound, and every difference constraint x_i - x_j < c or <= c met (with its
// complement where the constant is not positive). Filled by visiting
// invariants, guards and query formulas; only clock constraints contribute.
//
// The vectors have one entry per clock of the clock table when the info is
// made (at least one), and grow when a constraint names a later clock; entry 0, the reference
// clock, is 0 and every other entry starts at dbm_no_max_constant (-1073741823, no constant).
// Difference constraints are triples (i, j, encoded bound) ordered by i, j (unsigned) and the bound
// (signed), held as DifferenceConstraints.
//
// A comparison whose bound takes its split set from the search
// (ClockConstraint::boundsByEvaluation) keeps its constants and difference
// constraints apart: the normalisation adds either those of the values the
// search logged (addEvaluated) or, for a search that takes every value,
// these (splitEveryValue).
//
// A bound's constant comes from the values its expression can take, which
// may reach far beyond what a clock may be compared with: evaluating a bound
// larger than maxClockConstant of the zones' dimension is refused. So no
// constant kept here is larger than that largest bound, which serves the
// extrapolation as well as any larger one, and difference constraints keep
// only the constants that can be met; the extrapolation's arithmetic and the
// zone encoding take every constant kept.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "verifier/filters/difference_constraints.h"
#include "verifier/model/difference_bound_log.h"
#include "verifier/model/expression_visitor.h"
#include "verifier/model/model_visitor.h"
#include "verifier/model/tctl_visitor.h"

class NormalisationInfo : public ModelVisitor, public ExpressionVisitor, public TCTLVisitor {
  public:
    using Difference = DifferenceConstraints::Triple;

    NormalisationInfo();
    NormalisationInfo(const NormalisationInfo&) = default;
    NormalisationInfo& operator=(const NormalisationInfo&) = default;
    ~NormalisationInfo() override = default;

    bool operator==(const NormalisationInfo& other) const;
    bool operator!=(const NormalisationInfo& other) const { return !(*this == other); }

    // Raises every bound of clocks 1 upwards to the other's (over the
    // shorter length, none beyond the largest bound of the clock table as
    // it is now) and adds its difference constraints.
    void merge(const NormalisationInfo& other);
    // Adds the constants and difference constraints of the evaluated
    // bounds, each as a comparison whose bound has that one value adds them.
    void addEvaluated(const DifferenceBoundLog& log);
    // The same for one entry.
    void addEvaluated(const DifferenceBoundLog::Entry& entry);
    // Adds every constant and difference constraint that the comparisons
    // whose bounds are taken by evaluation can give.
    void splitEveryValue();

    void visitSystem(System*) override {}
    // The invariant's constraints.
    void visitLocation(Location* location) override;
    // The guard's constraints (the update contributes nothing).
    void visitEdge(Edge* edge) override;
    void visitClockExpr(ClockExpr* formula) override;

    std::vector<int32_t>& getLower() { return lower; }
    std::vector<int32_t>& getUpper() { return upper; }
    const std::vector<int32_t>& getLower() const { return lower; }
    const std::vector<int32_t>& getUpper() const { return upper; }
    const DifferenceConstraints& getDifferences() const { return differences; }
    // Some difference constraint was met, also one whose bounds are taken
    // by evaluation.
    bool hasDifferences() const { return !differences.empty() || !byEvaluation.empty(); }
    // Some difference constraint's bound is taken by evaluation.
    bool hasBoundsByEvaluation() const { return !byEvaluation.empty(); }
    // The difference constraints that the comparisons whose bounds are
    // taken by evaluation give with every value of their bounds.
    uint64_t everyValueSize() const { return byEvaluation.size(); }
    uint32_t size() const { return static_cast<uint32_t>(lower.size()); }
    // The constants of a clock, the no-constant value beyond the vectors.
    int32_t lowerOf(uint32_t clock) const;
    int32_t upperOf(uint32_t clock) const;
    int32_t maxOf(uint32_t clock) const;

    // Every clock with a constant, and both clocks of every difference
    // constraint, added to `clocks`.
    void collectClocks(std::set<uint32_t>& clocks) const;

    // "Maximum lower bounds: ", "Maximum upper bounds: " and "Difference
    // constraints: " lines, every item followed by a blank.
    std::ostream& print(std::ostream& out) const;

  private:
    // Grows the vectors to hold the clock (an info made before the clock
    // table was complete).
    void ensure(uint32_t clock);
    void raise(std::vector<int32_t>& bounds, uint32_t clock, int64_t value);

    std::vector<int32_t> lower;
    std::vector<int32_t> upper;
    DifferenceConstraints differences;
    // What the comparisons whose bounds are taken by evaluation give with
    // every value of their bounds.
    std::vector<int32_t> everyLower;
    std::vector<int32_t> everyUpper;
    DifferenceConstraints byEvaluation;
};

std::ostream& operator<<(std::ostream& out, const NormalisationInfo& info);

#endif
