/*
 * Visits clock comparisons and hands each one to a callback; the scale and both beyond tests are
 * folds over that walk. A system is walked through its locations and edges, a formula directly
 * through its own clock expressions.
 */
#include "verifier/filters/clock_bound_reach.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "verifier/model/clock_expr.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/model_visitor.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_visitor.h"

namespace {

// Every comparison of the network's guards and invariants, or of a formula.
class Comparisons : public ModelVisitor, public TCTLVisitor {
  public:
    explicit Comparisons(const std::function<void(const ClockConstraint&)>& f) : f(f) {}

    void visitLocation(Location* location) override {
        if (location->invariant) location->invariant->accept(*this);
    }
    void visitEdge(Edge* edge) override {
        if (edge->guardFormula) edge->guardFormula->accept(*this);
    }
    void visitClockExpr(ClockExpr* formula) override {
        for (const ClockConstraint& constraint : formula->getConstraints()) f(constraint);
    }

  private:
    // Only a reference is kept, so the function must outlive the visitor.
    const std::function<void(const ClockConstraint&)>& f;
};

// How far a comparison of one clock with a bound of more than one value
// reaches; 0 for any other comparison.
int64_t reachOf(const ClockConstraint& constraint) {
    const auto real = [](const std::set<int32_t>& clocks) {
        return std::any_of(clocks.begin(), clocks.end(), [](int32_t c) { return c != 0; });
    };
    // Equal flags mean that a real clock is possible on both sides, a difference, or on neither;
    // only a single clock against the reference clock 0 goes on.
    if (real(constraint.possibleI) == real(constraint.possibleJ) ||
        constraint.values->count() <= 1) {
        return 0;
    }
    // Widening to 64 bits first keeps the absolute value of the smallest int32_t representable.
    // Bounds from -300 to 40 reach 300, which is beyond a scale of 256.
    return std::max(std::abs(int64_t{constraint.lower()}), std::abs(int64_t{constraint.upper()}));
}

}  // namespace

void forEachClockComparison(System& system, const std::function<void(const ClockConstraint&)>& f) {
    Comparisons comparisons(f);
    system.accept(comparisons);
}

int64_t clockConstantScale(System& system) {
    int64_t scale = kClockConstantFloor;
    forEachClockComparison(system, [&scale](const ClockConstraint& constraint) {
        // Differences of clocks count here too. Constants 10 and -400 raise the scale from its
        // floor of 256 to 400.
        if (constraint.values->count() == 1) {
            scale = std::max(scale, std::abs(int64_t{constraint.upper()}));
        }
    });
    return scale;
}

bool comparesClockBeyond(System& system, int64_t scale) {
    bool beyond = false;
    forEachClockComparison(system, [&](const ClockConstraint& constraint) {
        beyond = beyond || reachOf(constraint) > scale;
    });
    return beyond;
}

bool comparesClockBeyond(TCTLExpression& formula, int64_t scale) {
    bool beyond = false;
    // Named as a std::function on purpose: a lambda passed straight to the visitor would become a
    // temporary, gone before accept runs.
    const std::function<void(const ClockConstraint&)> f = [&](const ClockConstraint& constraint) {
        beyond = beyond || reachOf(constraint) > scale;
    };
    Comparisons comparisons(f);
    formula.accept(comparisons);
    return beyond;
}
