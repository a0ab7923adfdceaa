#ifndef TESSEL_VERIFIER_FILTERS_TIME_MAY_PASS_H
#define TESSEL_VERIFIER_FILTERS_TIME_MAY_PASS_H

// The one test of whether time may pass in a state, shared by the delay
// filters, the deadlock predicate and the liveness search: no process is in
// an urgent or committed location and no urgent synchronisation is enabled.
// The urgency test evaluates guards and may raise CannotEvaluateExpression;
// it runs only when the locations allow delay.

#include "verifier/model/symbolic_state.h"

inline bool timeMayPass(SymbolicState& state) {
    return !state.isUrgentOrCommitted() && !state.hasUrgentTransition();
}

#endif
