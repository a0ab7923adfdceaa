/*
 * By default update falls back to evaluateSymbolic, and that to evaluate; `refused` is never
 * filled.
 */
#include "verifier/model/expression.h"

#include "verifier/model/symbolic_state.h"

int32_t Expression::evaluateSymbolic(SymbolicState& state) {
    return evaluate(&state);
}

bool Expression::update(SymbolicState& state, RefusedAssignment&) {
    evaluateSymbolic(state);
    return true;
}
