#ifndef TESSEL_VERIFIER_FILTERS_QUERY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_QUERY_FILTER_H

// Passes on the part of each state that satisfies the property's formula,
// once per satisfied conjunction of its disjunctive normal form, in the
// order of the conjunctions, with the zone restricted to that conjunction.
// The state passed on is the incoming state itself (its zone restored
// between conjunctions), so the successor sink copies what it keeps; the
// incoming state is released at the end.
//
// Within a conjunction the convex atoms restrict the zone first, in their
// order. Atoms whose satisfying part is not a zone (the deadlock predicate
// and its negation) are then computed on the state's whole zone, as it was
// reached, and intersected with the restricted zone; each zone of the
// intersection is passed on (and released afterwards). Computing them on the
// restricted zone instead would miss the transitions that a valuation
// reaches only by a delay that leaves the restriction: E<> (deadlock &&
// x < 1) asks for a valuation with x < 1 that is itself deadlocked.

#include <cstdint>
#include <vector>

#include "cdd/handle.h"
#include "pipeline/abstract_filter.h"
#include "verifier/model/state_list.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_expression.h"

class DiagramFormula;

class QueryFilter : public pipeline::AbstractFilter<SymbolicState, SymbolicState> {
  public:
    static QueryFilter* create() { return new QueryFilter(); }
    ~QueryFilter() override;

    // "old-quellant:EXPRESSION": the property's TCTLExpression.
    void setProperty(const char* key, const void* value) override;
    // Always true.
    bool put(SymbolicState* state) override;

  private:
    struct Conjunct {
        // Convex atoms, applied by evaluation in their order.
        Conjunction restrict;
        // The other atoms, as indices into `diagramAtoms`.
        std::vector<uint32_t> diagrams;
    };

    // An atom whose part is a diagram, with its part of the state at hand
    // once computed: one computation serves every conjunction naming it.
    struct DiagramAtom {
        TCTLExpressionRef held;
        DiagramFormula* formula;
        CDDHandle part;
        bool known = false;
    };

    // Passes on the part of the state that satisfies the conjunction; the
    // state's zone is whole on entry and may be changed on return.
    void pass(SymbolicState* state, const Conjunct& conjunct);
    // The atom's part of the state, whose zone must be whole.
    const CDDHandle& partOf(uint32_t atom, SymbolicState* state);
    void releaseParts();
    // Releases the parts and drops the diagrams of the state at hand.
    void forgetState();

    std::vector<Conjunct> disjuncts;
    std::vector<DiagramAtom> diagramAtoms;
    std::vector<int32_t> wholeZone;
    StateList parts;
};

#endif
