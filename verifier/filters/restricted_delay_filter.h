#ifndef TESSEL_VERIFIER_FILTERS_RESTRICTED_DELAY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_RESTRICTED_DELAY_FILTER_H

// The liveness search's delay for a formula p that is not convex, taken as
// a disjunction of conjunctions: time may pass only inside p. Each
// conjunction whose data part holds gives the successor's part inside it,
// delayed while it stays inside; from there a delay may continue into
// another conjunction that the first one touches (the chaining step), and
// every such continuation is passed on before the part it came from. Every
// state passed on is a copy; the incoming one is released.

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "pipeline/abstract_filter.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/storage/successor_pair.h"

class RestrictedDelayFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    // "old-quellant:SYSTEM" (counted), "old-quellant:EXPRESSION" (p, split
    // into conjunctions of data atoms and clock atoms).
    void setProperty(const char* key, const void* value) override;
    // True.
    bool put(SuccessorPair* item) override;

  private:
    struct Conjunct {
        Conjunction data;
        Conjunction clocks;
    };

    static bool restrict(SymbolicState* state, const Conjunct& conjunct);
    void chain(SymbolicState* from, uint32_t conjunct, ConstEdgeArray edges);
    void pass(SymbolicState* state, ConstEdgeArray edges);

    base::Ref<System> system;
    std::vector<Conjunct> disjuncts;
    // Conjunctions ruled out (data part fails) or on the current chain.
    std::vector<uint8_t> excluded;
};

#endif
