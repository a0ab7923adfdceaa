#ifndef TESSEL_VERIFIER_FILTERS_DEADLOCK_DETECTOR_H
#define TESSEL_VERIFIER_FILTERS_DEADLOCK_DETECTOR_H

// The deadlock witness of the liveness search: a state with valuations from
// which no transition can ever be taken and from which delaying never
// leaves the formula p. Transitions whose guards test no clock settle the
// question at once when they are enabled on the whole state, their
// successor's invariants included; the others are subtracted, through their
// preimages and time predecessors, from a clock difference diagram of the
// state's zone, and so are the valuations from which a delay leaves p.
//
// A state inside a formula that is not convex is one part of it, and a
// delay may go on beyond the part into another one: the transitions that
// such a delay enables count as well. Inside a convex formula a valuation
// gets beyond the state only by leaving the formula, which rules it out
// alike, so there only the transitions enabled on the state are looked at.

#include <vector>

#include "cdd/handle.h"
#include "pipeline/compound_filter.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/storage/successor_pair.h"

class TransitionFilter;
class SuccessorFilter;

class DeadlockDetector : public pipeline::CompoundFilter<SuccessorPair, WitnessPair> {
  public:
    DeadlockDetector();

    // Every key reaches the own filters; SYSTEM is kept and EXPRESSION (p)
    // is kept negated.
    void setProperty(const char* key, const void* value) override;
    // Reports (id, id) for a deadlocked state; true.
    bool put(SuccessorPair* item) override;

    bool isDeadlocked(SymbolicState* state);

  private:
    enum class Mode { quick, exact };

    bool onTransition(SuccessorPair* item);
    bool onSuccessor(SuccessorPair* item);
    bool mayPass();
    // A copy of the current state after every delay its invariants allow.
    SymbolicState* delayedCopy();

    base::Ref<System> system;
    TCTLExpressionRef negation;
    bool convex = true;
    TransitionFilter* transitions;
    SuccessorFilter* successors;
    CDDHandle deadlocked;
    std::vector<ConstEdgeArray> guarded;
    bool unguarded = false;
    SymbolicState* current = nullptr;
    // Whether time may pass in the current state: -1 not asked yet.
    int currentMayPass = -1;
    Mode mode = Mode::quick;
    // The transition whose successor is being computed.
    ConstEdgeArray transition;
    std::vector<int32_t> savedZone;
};

#endif
