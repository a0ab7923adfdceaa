/*
 * Builds the first symbolic state, filling locations, zone and variables before the initial update
 * and the invariant check. The state is returned only if that check passes; otherwise it is
 * released before the exception leaves.
 */
#include "verifier/model/initial_state_undefined_exception.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

SymbolicState* System::getInitialState() {
    SymbolicState* state = SymbolicState::allocate(*this);
    try {
        for (uint32_t p = 0; p < processes.size(); ++p)
            state->setLocation(p, processes[p]->initial);
        region::setZero(state->zone);
        state->variables->fillInitial(VariableInfo::ordinary());
        state->metaVariables->fillInitial(VariableInfo::meta());
        // Starts from the initial values and comes before the check, so the invariants see what it
        // assigned.
        if (initialUpdate) initialUpdate->evaluate(state);
        if (state->checkInvariants()) return state;
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    SymbolicState::release(state);
    throw InitialStateUndefinedException();
}
