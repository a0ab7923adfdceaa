/*
 * Gathers, per clock and per pair of clocks, the constants that extrapolation has to respect.
 * visitClockExpr sorts each constraint by which side names a clock other than the reference clock,
 * and raise stores the constants by way of ensure, which makes room, and kept, which caps them.
 * Results of difference bounds taken by evaluation wait in a second set of vectors and pairs. They
 * join the active set either value by value through addEvaluated or together through
 * splitEveryValue, which therefore has to follow the visiting.
 */
#include "verifier/filters/normalisation_info.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "dbm/bound.h"
#include "dbm/max_constants.h"
#include "verifier/model/clock_constant_limit.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/region.h"

namespace {

// The largest magnitude a bound may have and still be evaluated, in zones of
// the clock table's dimension.
int64_t largestBound() {
    return maxClockConstant(std::max<uint32_t>(ClockInfo::size(), 1));
}

// A constant to keep: none above the largest bound. Constants below the
// no-constant value stay below it and are dropped as before.
int32_t kept(int64_t value) {
    // The clamp comes before the narrowing, so a value outside int32_t cannot wrap: -5000000000
    // becomes -2147483648, which loses the maximum against dbm_no_max_constant, and a huge
    // positive value becomes the largest bound.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), largestBound()));
}

}  // namespace

NormalisationInfo::NormalisationInfo() {
    const uint32_t n = std::max<uint32_t>(ClockInfo::size(), 1);
    lower.assign(n, dbm_no_max_constant);
    upper.assign(n, dbm_no_max_constant);
    lower[0] = 0;
    upper[0] = 0;
    everyLower.assign(n, dbm_no_max_constant);
    everyUpper.assign(n, dbm_no_max_constant);
}

bool NormalisationInfo::operator==(const NormalisationInfo& other) const {
    // Vector lengths count too: an info with extra entries at the no-constant value differs from a
    // shorter one.
    return lower == other.lower && upper == other.upper && differences == other.differences &&
           everyLower == other.everyLower && everyUpper == other.everyUpper &&
           byEvaluation == other.byEvaluation;
}

void NormalisationInfo::merge(const NormalisationInfo& other) {
    const std::size_t n = std::min(lower.size(), other.lower.size());
    // The other may have been filled for a clock table with fewer clocks,
    // whose bounds may be larger.
    for (std::size_t c = 1; c < n; ++c) {
        lower[c] = std::max(lower[c], kept(other.lower[c]));
        upper[c] = std::max(upper[c], kept(other.upper[c]));
        everyLower[c] = std::max(everyLower[c], kept(other.everyLower[c]));
        everyUpper[c] = std::max(everyUpper[c], kept(other.everyUpper[c]));
    }
    differences.merge(other.differences);
    // Held apart from differences here as well, so merging does not decide how the waiting
    // constraints are used.
    byEvaluation.merge(other.byEvaluation);
}

void NormalisationInfo::addEvaluated(const DifferenceBoundLog& log) {
    for (const DifferenceBoundLog::Entry& entry : log.entries()) addEvaluated(entry);
}

void NormalisationInfo::addEvaluated(const DifferenceBoundLog::Entry& entry) {
    ensure(std::max(entry.i, entry.j));
    const int64_t k = dbm_bound_constant(entry.bound);
    const bool strict = dbm_bound_is_strict(entry.bound);
    // A growing search takes in one entry per new value: the constant is
    // kept once for both bounds of the clock.
    if (k >= 0) {
        const int32_t constant = kept(k);
        lower[entry.i] = std::max(lower[entry.i], constant);
        upper[entry.i] = std::max(upper[entry.i], constant);
        differences.add(entry.i, entry.j, k, k, strict);
    }
    // A constant of 0 enters both branches: x_i - x_j <= 0 gives that constraint and its
    // complement x_j - x_i < 0, with constant 0 for both clocks. A bound <= -3 enters only this
    // one and gives x_j - x_i < 3, with constant 3 for clock j.
    if (k <= 0) {
        const int32_t constant = kept(-k);
        lower[entry.j] = std::max(lower[entry.j], constant);
        upper[entry.j] = std::max(upper[entry.j], constant);
        differences.add(entry.j, entry.i, -k, -k, !strict);
    }
}

void NormalisationInfo::splitEveryValue() {
    for (std::size_t c = 1; c < lower.size(); ++c) {
        lower[c] = std::max(lower[c], everyLower[c]);
        upper[c] = std::max(upper[c], everyUpper[c]);
    }
    differences.merge(byEvaluation);
}

void NormalisationInfo::visitLocation(Location* location) {
    if (location->invariant) location->invariant->accept(*this);
}

void NormalisationInfo::visitEdge(Edge* edge) {
    if (edge->guardFormula) edge->guardFormula->accept(*this);
    if (edge->updateExpression) edge->updateExpression->accept(*this);
}

void NormalisationInfo::ensure(uint32_t clock) {
    // The four vectors are resized together, so the length of lower stands for all of them.
    if (clock < lower.size()) return;
    lower.resize(clock + 1, dbm_no_max_constant);
    upper.resize(clock + 1, dbm_no_max_constant);
    everyLower.resize(clock + 1, dbm_no_max_constant);
    everyUpper.resize(clock + 1, dbm_no_max_constant);
}

void NormalisationInfo::raise(std::vector<int32_t>& bounds, uint32_t clock, int64_t value) {
    // The vector passed in is one of this object's own; ensure resizes it in place, so the
    // reference stays valid for the next line.
    ensure(clock);
    bounds[clock] = std::max(bounds[clock], kept(value));
}

void NormalisationInfo::visitClockExpr(ClockExpr* formula) {
    for (const ClockConstraint& constraint : formula->getConstraints()) {
        // The reference clock takes part as an empty set.
        std::vector<uint32_t> first;
        std::vector<uint32_t> second;
        for (int32_t c : constraint.possibleI) {
            if (c != 0) first.push_back(static_cast<uint32_t>(c));
        }
        for (int32_t c : constraint.possibleJ) {
            if (c != 0) second.push_back(static_cast<uint32_t>(c));
        }
        // The bound's values, run by run: what one run adds is what a
        // constraint over that run's interval adds.
        const int64_t largest = largestBound();
        constraint.forEachBoundRun([&](int64_t lo, int64_t hi) {
            const int64_t mx = std::max(lo, hi);
            const int64_t mn = std::min(lo, hi);
            // The difference constraints that can be met: evaluating any
            // other is refused.
            const int64_t low = std::max(lo, -largest);
            const int64_t high = std::min(hi, largest);
            if (first.empty()) {
                // 0 - x_j < k says x_j > -k, a lower bound, and the smallest k gives the largest
                // constant: a run from -7 to -3 raises it to 7.
                for (uint32_t j : second) raise(lower, j, -mn);
                return;
            }
            if (second.empty()) {
                for (uint32_t i : first) raise(upper, i, mx);
                return;
            }
            // The raises below may touch the clocks of one side only: a run from 2 to 6 raises
            // just the first ones, yet its pairs name the second ones too.
            for (uint32_t c : first) ensure(c);
            for (uint32_t c : second) ensure(c);
            // A bound taken by evaluation gives its constants and
            // differences once its values are met.
            const bool byValues = constraint.boundsByEvaluation();
            std::vector<int32_t>& lows = byValues ? everyLower : lower;
            std::vector<int32_t>& ups = byValues ? everyUpper : upper;
            // Hides the function kept within this lambda; raise still caps the constants with that
            // function.
            DifferenceConstraints& kept = byValues ? byEvaluation : differences;
            if (mx >= 0) {
                for (uint32_t i : first) {
                    raise(lows, i, mx);
                    raise(ups, i, mx);
                }
                for (uint32_t i : first) {
                    for (uint32_t j : second) {
                        kept.add(i, j, low, high, constraint.strict);
                    }
                }
            }
            if (mn < 1) {
                for (uint32_t j : second) {
                    raise(lows, j, -mn);
                    raise(ups, j, -mn);
                }
                // The complement of x_i - x_j < k is x_j - x_i <= -k.
                for (uint32_t i : first) {
                    for (uint32_t j : second) {
                        // Swapping the clocks negates the interval and so exchanges its ends:
                        // strict bounds -7 to -3 become non-strict bounds 3 to 7. A run from -2 to
                        // 4 passes both tests and is added in both directions, as -2 to 4 and as
                        // -4 to 2.
                        kept.add(j, i, -high, -low, !constraint.strict);
                    }
                }
            }
        });
    }
}

int32_t NormalisationInfo::lowerOf(uint32_t clock) const {
    return clock < lower.size() ? lower[clock] : dbm_no_max_constant;
}

int32_t NormalisationInfo::upperOf(uint32_t clock) const {
    return clock < upper.size() ? upper[clock] : dbm_no_max_constant;
}

int32_t NormalisationInfo::maxOf(uint32_t clock) const {
    return std::max(lowerOf(clock), upperOf(clock));
}

void NormalisationInfo::collectClocks(std::set<uint32_t>& clocks) const {
    for (uint32_t c = 0; c < lower.size(); ++c) {
        // Entry 0 starts at 0 rather than the no-constant value, so the reference clock is
        // collected too.
        if (maxOf(c) != dbm_no_max_constant) clocks.insert(c);
    }
    // Waiting pairs count as well, so a clock named only by a bound taken by evaluation is not
    // missed.
    for (const DifferenceConstraints* set : {&differences, &byEvaluation}) {
        for (const auto& entry : set->pairs()) {
            clocks.insert(entry.first.first);
            clocks.insert(entry.first.second);
        }
    }
}

std::ostream& NormalisationInfo::print(std::ostream& out) const {
    out << "Maximum lower bounds: ";
    for (int32_t bound : lower) out << bound << " ";
    out << "\nMaximum upper bounds: ";
    for (int32_t bound : upper) out << bound << " ";
    out << "\nDifference constraints: ";
    differences.forEach([&out](const Difference& difference) {
        region::printConstraint(out, difference.i, difference.j, difference.bound) << " ";
    });
    return out << "\n";
}

std::ostream& operator<<(std::ostream& out, const NormalisationInfo& info) {
    return info.print(out);
}
