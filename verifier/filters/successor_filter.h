#ifndef TESSEL_VERIFIER_FILTERS_SUCCESSOR_FILTER_H
#define TESSEL_VERIFIER_FILTERS_SUCCESSOR_FILTER_H

// Applies one transition to the state of a (state, edges) pair: the guards
// restrict the zone (in edge order), the processes move to the targets, the
// before-update hook, the updates (in edge order) and the after-update hook
// run, a cost bound may prune the successor, and the store flag tells the
// passed/waiting list whether to keep it. Delay and invariants come later.
//
// The pair's state belongs to the call: passed on, or released when the
// guards fail, the cost prunes it, or an evaluation error leaves the call.

#include <cstdint>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/evaluation_error_policy.h"
#include "verifier/model/expression.h"
#include "verifier/model/refused_assignment.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class SuccessorFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    static SuccessorFilter* create() { return new SuccessorFilter(); }

    // "old-quellant:MINCOST" (int32 copied), "old-quellant:SYSTEM",
    // "old-quellant:PRUNING" (a SymbolicState::CostFunction or null),
    // "old-quellant:SPACEOPT" (int32 copied), "tessel:ERROR_POLICY" (as
    // setErrorPolicy); INFCOST and SUPCOST are accepted without effect.
    void setProperty(const char* key, const void* value) override;
    // False when the successor is dropped, else the successor sink's answer.
    bool put(SuccessorPair* item) override;

    // Asked about an evaluation error of a guard or an update: passed
    // over, the successor is dropped. Not owned; null ends the call with
    // the error.
    void setErrorPolicy(EvaluationErrorPolicy* policy) { errorPolicy = policy; }

    int32_t getCostBound() const { return costBound; }
    int32_t getSpaceOptimisation() const { return spaceOptimisation; }

  private:
    // An assignment out of range that an update told (refused): the state
    // is released and false answered when the policy passes it over; the
    // error is raised otherwise, the state still the caller's.
    [[gnu::cold, gnu::noinline]] bool dropRefused(SymbolicState* state);

    base::Ref<System> system;
    SymbolicState::CostFunction pruningFunction = nullptr;
    int32_t costBound = 0x7fffffff;
    int32_t spaceOptimisation = 1;
    EvaluationErrorPolicy* errorPolicy = nullptr;
    // Where an update tells an assignment out of range; read only then.
    RefusedAssignment refused;
    ExpressionRef beforeUpdate;
    ExpressionRef afterUpdate;
    // Whether the system has a committed location at all: without one no
    // successor is committed, and the test of its locations is skipped.
    bool someCommitted = true;
};

#endif
