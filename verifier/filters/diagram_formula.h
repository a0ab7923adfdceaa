#ifndef TESSEL_VERIFIER_FILTERS_DIAGRAM_FORMULA_H
#define TESSEL_VERIFIER_FILTERS_DIAGRAM_FORMULA_H

// A state formula whose satisfying part of a state is in general not a zone
// and is not decided valuation by valuation inside the zone alone: whether a
// valuation is deadlocked depends on where delays from it lead, so the part
// must be computed on the state as it was reached (its zone closed under
// delay), never on a zone that other atoms have already cut. The part is
// held as a clock difference diagram; evaluate tells whether it is empty and
// leaves the zone alone, filter replaces a state by the zones of its part.

#include "cdd/handle.h"
#include "verifier/model/public_state.h"
#include "verifier/model/state_list.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_expression.h"

class DiagramFormula : public AbstractTCTLExpression {
  public:
    // The part of the state's zone that satisfies the formula; the state
    // stays the caller's.
    virtual CDDHandle satisfyingPart(SymbolicState* state) = 0;

    // True when the part is not empty; the zone is left alone.
    bool evaluate(PublicState& state) override;
    // Replaces each state by one state per zone of its part, in extraction
    // order; a state with an empty part disappears.
    void filter(StateList& list) override;
    bool isDataOnly() const override { return false; }
    bool isConvex() const override { return false; }
};

// Appends to `out` one copy of `origin` per zone of `part` (a diagram inside
// origin's zone), in extraction order; the copies belong to `out`'s owner.
void appendZones(const SymbolicState* origin, CDDHandle part, StateList& out);

#endif
