#ifndef TESSEL_VERIFIER_FILTERS_EXPANSION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_EXPANSION_FILTER_H

// Replays the stored states of an earlier search for a new query. The
// successor filter's space optimisation leaves transient states (committed
// ones reached by transitions into no loop entry) out of the passed list;
// for each stored state put here, this filter regenerates those transient
// states through a private pipeline and a private passed/waiting list and
// passes each one new to that list on, then the stored state itself.
// Without space optimisation, states pass straight through.
// In a model with priorities the transitions of each state pass a priority
// filter instead of the copy filter, as in the forward search, so the replay
// never regenerates a successor that a transition of higher priority blocks.
// The private list gives up each entry as it is expanded, so it is empty
// again after every put; when an exception leaves put, its waiting entries
// are dropped.

#include <cstdint>

#include "pipeline/compound_filter.h"
#include "verifier/filters/list_factories.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class TransitionFilter;
class SuccessorFilter;
class DelayFilter;
class LazyCopyFilter;
class PriorityFilter;
class TraceStoreFilter;
class SuccessorToSymbolicStateFilter;

class ExpansionFilter2 : public pipeline::CompoundFilter<SymbolicState, SymbolicState> {
  public:
    static ExpansionFilter2* create() { return new ExpansionFilter2(); }
    ExpansionFilter2();
    ~ExpansionFilter2() override;

    // Initialises the members and wires them; needs the list factory.
    void initialise() override;
    // "old-quellant:STATISTICS" is kept from the members; every other key
    // reaches them (the private list, once made, first). SYSTEM, TRACESTORE,
    // PWLISTFACTORY (the first makes the list) and SPACEOPT are also read
    // here.
    void setProperty(const char* key, const void* value) override;
    // The successor sink's answer for the incoming state.
    bool put(SymbolicState* state) override;

    PassedWaitingList* getList() const { return list; }

  private:
    bool step(SuccessorPair* item);

    PassedWaitingList* list = nullptr;
    base::Ref<System> system;
    int32_t spaceOptimisation = 0;
    bool recordTrace = false;
    TransitionFilter* transitionFilter;
    SuccessorFilter* successorFilter;
    DelayFilter* delayFilter;
    LazyCopyFilter* copyFilter;
    PriorityFilter* priorityFilter;
    TraceStoreFilter* traceStoreFilter;
    SuccessorToSymbolicStateFilter* toStateFilter;
};

#endif
