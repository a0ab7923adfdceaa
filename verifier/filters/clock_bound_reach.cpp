#include "verifier/filters/clock_bound_reach.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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
    void visitLocation(Location* location) override {
        if (location->invariant) location->invariant->accept(*this);
    }
    void visitEdge(Edge* edge) override {
        if (edge->guardFormula) edge->guardFormula->accept(*this);
    }
    void visitClockExpr(ClockExpr* formula) override {
        for (const ClockConstraint& constraint : formula->getConstraints()) {
            found.push_back(&constraint);
        }
    }

    bool reachBeyond(int64_t scale) const {
        return std::any_of(found.begin(), found.end(), [scale](const ClockConstraint* c) {
            return reaches(*c) > scale;
        });
    }

    std::vector<const ClockConstraint*> found;

  private:
    // How far a comparison of one clock with a bound of more than one value
    // reaches; 0 for any other comparison.
    static int64_t reaches(const ClockConstraint& constraint) {
        const auto real = [](const std::set<int32_t>& clocks) {
            return std::any_of(clocks.begin(), clocks.end(), [](int32_t c) { return c != 0; });
        };
        if (real(constraint.possibleI) == real(constraint.possibleJ) ||
            constraint.values->count() <= 1) {
            return 0;
        }
        return std::max(std::abs(int64_t{constraint.lower()}), std::abs(int64_t{constraint.upper()}));
    }
};

}  // namespace

int64_t clockConstantScale(System& system) {
    Comparisons comparisons;
    system.accept(comparisons);
    int64_t scale = kClockConstantFloor;
    for (const ClockConstraint* constraint : comparisons.found) {
        if (constraint->values->count() != 1) continue;
        scale = std::max(scale, std::abs(int64_t{constraint->upper()}));
    }
    return scale;
}

bool comparesClockBeyond(System& system, int64_t scale) {
    Comparisons comparisons;
    system.accept(comparisons);
    return comparisons.reachBeyond(scale);
}

bool comparesClockBeyond(TCTLExpression& formula, int64_t scale) {
    Comparisons comparisons;
    formula.accept(comparisons);
    return comparisons.reachBeyond(scale);
}
