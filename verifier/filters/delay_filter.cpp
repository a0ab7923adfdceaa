/*
 * Applies delay and invariants to a successor in one call, then hands it on outside the try, where
 * the next sink owns it.
 */
#include "verifier/filters/delay_filter.h"

#include "verifier/filters/time_may_pass.h"

bool DelayFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    try {
        if (!state->applyInvariants(timeMayPass(*state))) {
            SymbolicState::release(state);
            return false;
        }
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    return next->put(item);
}
