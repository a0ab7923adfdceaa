/*
 * Checks a state's invariants after any delay step and passes on only states that satisfy them.
 */
#include "verifier/filters/priced_delay_filter.h"

#include "verifier/filters/time_may_pass.h"

bool PricedDelayFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    try {
        if (timeMayPass(*state)) {
            state->getCostRate();
            state->pricedDelay();
        }
        if (!state->checkInvariants()) {
            SymbolicState::release(state);
            return false;
        }
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    // Outside the try block: once handed on, the state is not released here.
    return next->put(item);
}
