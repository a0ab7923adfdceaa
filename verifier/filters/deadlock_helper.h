#ifndef TESSEL_VERIFIER_FILTERS_DEADLOCK_HELPER_H
#define TESSEL_VERIFIER_FILTERS_DEADLOCK_HELPER_H

// Computes the deadlocked part of a state's zone as a clock difference
// diagram: the zone minus, for every transition, the valuations from which
// it can be taken now or (where time may pass) after a delay. A private
// pipeline (transition, copy and successor filters) enumerates the
// transitions; each successor that meets its invariants is taken back to
// the state by its preimage, widened to its time predecessors, and removed
// from the diagram. One helper serves the deadlock formula and all its
// negations. The diagram package must be running with the model's clocks.

#include <cstdint>

#include "base/object.h"
#include "cdd/handle.h"
#include "pipeline/connectable_collection.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class TransitionFilter;

class DeadlockHelper : public base::Object {
  public:
    DeadlockHelper();
    ~DeadlockHelper() override;

    // Passes the key to the private pipeline; keeps "old-quellant:SYSTEM".
    void setProperty(const char* key, const void* value);
    void initialise();

    // The deadlocked part of the state's zone; the state stays the caller's.
    CDDHandle compute(SymbolicState* state);

  private:
    bool step(SuccessorPair* item);

    pipeline::ConnectableCollection members;
    base::Ref<System> system;
    SymbolicState* currentState = nullptr;
    // Whether time may pass in the current state: -1 not asked yet.
    int mayPass = -1;
    TransitionFilter* head;
    CDDHandle deadlocked;
};

using DeadlockHelperRef = base::Ref<DeadlockHelper>;

#endif
