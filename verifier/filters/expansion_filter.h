#ifndef TESSEL_VERIFIER_FILTERS_EXPANSION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_EXPANSION_FILTER_H

// Replays the stored states of an earlier search for a new query. The
// successor filter's space optimisation leaves transient states (committed
// ones reached by transitions into no loop entry) out of the passed list;
// for each stored state put here, this filter regenerates those transient
// states through a private pipeline and a private passed/waiting list and
// passes each one new to that list on, then the stored state itself.
// Without space optimisation, states pass straight through.
//
// The private list starts empty in every search: a search that used it
// gets a fresh one from the factory at its next initialise, so states
// passed in one search are passed again in the next. When an exception
// leaves put, the private list's waiting entries are dropped.

#include <cstdint>
#include <memory>

#include "pipeline/compound_filter.h"
#include "verifier/filters/list_factories.h"
#include "verifier/filters/list_settings.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class TransitionFilter;
class SuccessorFilter;
class DelayFilter;
class LazyCopyFilter;
class TraceStoreFilter;
class SuccessorToSymbolicStateFilter;

class ExpansionFilter2 : public pipeline::CompoundFilter<SymbolicState, SymbolicState> {
  public:
    static ExpansionFilter2* create() { return new ExpansionFilter2(); }
    ExpansionFilter2();
    ~ExpansionFilter2() override;

    // Initialises the members and wires them; needs the list factory.
    void initialise() override;
    void finish() override;
    // "old-quellant:STATISTICS" is kept from the members; every other key
    // reaches them (the private list first). SYSTEM, TRACESTORE,
    // PWLISTFACTORY and SPACEOPT are also read here.
    void setProperty(const char* key, const void* value) override;
    // The successor sink's answer for the incoming state.
    bool put(SymbolicState* state) override;

    PassedWaitingList* getList() const { return list.get(); }

  private:
    bool step(SuccessorPair* item);

    std::unique_ptr<PassedWaitingList> list;
    PassedWaitingListFactory factory = nullptr;
    base::Ref<System> system;
    int32_t spaceOptimisation = 0;
    bool recordTrace = false;
    TransitionFilter* transitionFilter;
    SuccessorFilter* successorFilter;
    DelayFilter* delayFilter;
    LazyCopyFilter* copyFilter;
    TraceStoreFilter* traceStoreFilter;
    SuccessorToSymbolicStateFilter* toStateFilter;
    ListSettings settings;
};

#endif
