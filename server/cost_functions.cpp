/*
 * Reads a state's cost from a hidden meta variable or from the zone's bounds on a hidden clock.
 */
#include "server/cost_functions.h"

#include "server/active_checker_state.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

int32_t depthCost(const SymbolicState* state) {
    return state->getMetaVariables()[depthVariableIndex()];
}

int32_t elapsedTimeCost(const SymbolicState* state) {
    // Entry (0, tau) bounds 0 - tau: its constant is minus tau's lower bound.
    const dbm_bound_t entry = region::matrix(state->zone)[tauClockIndex];
    // The shift drops the entry's lowest bit: -10 and -9 both give -5, a cost of 5.
    return -(entry >> 1);
}

int32_t latestTimeCost(const SymbolicState* state) {
    // Column 0 of a row starts at index times dimension: clock 2 of 4 gives entry 8.
    const uint32_t n = region::dimension(state->zone);
    const dbm_bound_t entry = region::matrix(state->zone)[static_cast<uint32_t>(tauClockIndex) * n];
    return entry >> 1;
}
