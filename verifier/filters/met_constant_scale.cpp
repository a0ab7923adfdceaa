/*
 * Walks the network's guards and invariants, gathers their clock comparisons, and derives from
 * them the scale kept in the system's difference bound log. The comparisons are gathered once and
 * read twice, first for the scale and then for whether one of them takes met constants.
 */
#include "verifier/filters/met_constant_scale.h"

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

// Every comparison of the network's guards and invariants.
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

    std::vector<const ClockConstraint*> found;
};

}  // namespace

void settleMetConstants(System& system) {
    Comparisons comparisons;
    system.accept(comparisons);
    int64_t reach = kMetConstantFloor;
    for (const ClockConstraint* constraint : comparisons.found) {
        // A bound of many values must not raise the scale it is itself measured against.
        if (constraint->values->count() != 1) continue;
        // With single values 40 and -900 the reach becomes 900; with 40 alone it stays 256.
        // Widening before std::abs keeps the magnitude of the most negative 32-bit value
        // representable.
        reach = std::max(reach, std::abs(int64_t{constraint->upper()}));
    }
    DifferenceBoundLog& log = *system.differenceBounds();
    log.setMetScale(reach);
    // Asked only after setMetScale, since the answer depends on the scale.
    log.setNetworkTakesMetConstants(std::any_of(
        comparisons.found.begin(), comparisons.found.end(),
        [](const ClockConstraint* constraint) { return constraint->takesMetConstants(); }));
}
