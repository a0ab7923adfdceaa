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
// order; atoms whose satisfying part is not a zone (the deadlock predicate
// and its negation) then split the restricted state, and each part is
// passed on (and released afterwards). So E<> (deadlock && x < 1) asks for
// a deadlock where x < 1, not anywhere in the state.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/model/state_list.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_expression.h"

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
        // The other atoms, applied by splitting after the convex ones.
        Conjunction split;
    };

    // Passes on the part of the state that satisfies the conjunction (the
    // zone may be left restricted).
    void pass(SymbolicState* state, const Conjunct& conjunct);
    void releaseParts();

    std::vector<Conjunct> disjuncts;
    std::vector<int32_t> savedZone;
    StateList parts;
};

#endif
