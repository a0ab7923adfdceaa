#ifndef TESSEL_VERIFIER_FILTERS_LEADS_TO_CHECKER_H
#define TESSEL_VERIFIER_FILTERS_LEADS_TO_CHECKER_H

// Decides p --> q by looking for a counter-example: the reachability search
// hands every reachable state satisfying p, restricted to p, to a liveness
// search for E[] not q from that state. The first witness goes to the sink;
// its "old-quellant:STOP" ends both searches. The reachability search
// belongs to the caller (it outlives this checker); the liveness checker is
// owned here.

#include "pipeline/compound_filter.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/model/symbolic_state.h"

class LivenessChecker;
class ReachabilityFilter;

class LeadsToChecker : public pipeline::CompoundFilter<SymbolicState, WitnessPair> {
  public:
    static LeadsToChecker* create(ReachabilityFilter* reachability,
                                  const FilterConfiguration& configuration) {
        return new LeadsToChecker(reachability, configuration);
    }
    LeadsToChecker(ReachabilityFilter* reachability, const FilterConfiguration& configuration);

    // Connects the searches and initialises both.
    void initialise() override;
    void finish() override;
    // "old-quellant:EXPRESSION" is an OrExpr (p, q): p goes to the
    // reachability search, not q to the liveness search. Every other key
    // reaches the reachability search, then the liveness checker.
    void setProperty(const char* key, const void* value) override;
    // The reachability search's answer.
    bool put(SymbolicState* state) override;

    LivenessChecker* getLiveness() const { return liveness; }

  private:
    ReachabilityFilter* reachability;
    LivenessChecker* liveness;
};

#endif
