#ifndef TESSEL_VERIFIER_FILTERS_LIVENESS_CHECKER_H
#define TESSEL_VERIFIER_FILTERS_LIVENESS_CHECKER_H

// Decides E[] p: whether some maximal run stays in p for ever. A depth-first
// search over the part of the state space where p holds (time passes only
// inside p) reports the first witness to the sink given by connect and
// stops there once someone sets "old-quellant:STOP":
//   - a loop: a successor that meets a state on the depth-first stack and
//     whose cycle some valuations can run around for ever (DFSStack);
//   - a deadlock: valuations from which no transition is ever taken and a
//     delay never leaves p (DeadlockDetector);
//   - a time divergence: time may pass and no clock is bounded
//     (UnboundednessDetector).
// Every successor is delayed inside p, normalised, and then dropped when
// the passed list covers it, or pushed on the stack, tested for deadlock
// and divergence, and its transitions queued on the waiting stack.
// In a model with priorities, each queued transition keeps the part of
// the state where no transition of higher priority is enabled.
//
// One checker serves one query; put may run several searches (the leads-to
// checker runs one per state), which share the passed list. The stacks are
// emptied at the end of every search, also when an exception passes.

#include <memory>

#include "pipeline/compound_filter.h"
#include "pipeline/filter.h"
#include "pipeline/while.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/passed_list.h"
#include "verifier/storage/successor_pair.h"

class ConvexDelayFilter;
class DeadlockDetector;
class DFSStack;
class PriorityFilter;
class RestrictedDelayFilter;
class SuccessorToSymbolicStateFilter;
class UnboundednessDetector;
class WaitingStack;

class LivenessChecker : public pipeline::CompoundFilter<SymbolicState, WitnessPair> {
  public:
    static LivenessChecker* create(const FilterConfiguration& configuration) {
        return new LivenessChecker(configuration);
    }
    explicit LivenessChecker(const FilterConfiguration& configuration);
    ~LivenessChecker() override;

    // Wires the stages and initialises them; needs the passed list, the
    // formula and the System.
    void initialise() override;
    // Empties the stacks and the passed list; the members are not told.
    void finish() override;
    // Every key first reaches every member; then STOP, EXPRESSION,
    // PASSEDLISTFACTORY and TRACESTORE are read here.
    void setProperty(const char* key, const void* value) override;
    // One search from a copy of the state; true. The witness, if any, went
    // to the sink.
    bool put(SymbolicState* state) override;

    PassedList* getPassedList() const { return passedList; }

  private:
    class StackedToState;
    class PriorityStage;

    void clearStacks();
    void search(SymbolicState* state);

    bool stopped = false;
    bool recordTrace = false;
    base::Ref<System> system;
    WaitingStack* waitingStack;
    pipeline::Filter<SymbolicState, SuccessorPair>* transitionFilter = nullptr;
    RestrictedDelayFilter* restrictedDelayFilter;
    ConvexDelayFilter* convexDelayFilter;
    DFSStack* stack;
    DeadlockDetector* deadlockDetector;
    UnboundednessDetector* unboundednessDetector;
    pipeline::Filter<SuccessorPair, SuccessorPair>* successorFilter = nullptr;
    pipeline::Filter<SuccessorPair, SuccessorPair>* traceStoreFilter = nullptr;
    pipeline::While<SuccessorPair>* fanOut;
    StackedToState* toStateFilter;
    pipeline::Filter<SuccessorPair, SuccessorPair>* normalisationFilter = nullptr;
    PriorityStage* priorityStage;
    PassedList* passedList = nullptr;
    pipeline::Filter<SuccessorPair, SuccessorPair>* delayFilter = nullptr;
};

#endif
