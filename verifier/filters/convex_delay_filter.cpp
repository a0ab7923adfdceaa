/*
 * Tests each successor against a formula before and after letting time pass, and releases those it
 * refuses or that throw, so ownership moves on only with the item passed to next.
 */
#include "verifier/filters/convex_delay_filter.h"

#include "pipeline/property_keys.h"
#include "verifier/filters/time_may_pass.h"

void ConvexDelayFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_EXPRESSION) {
        formula = static_cast<TCTLExpression*>(const_cast<void*>(value));
    }
}

bool ConvexDelayFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    try {
        bool kept = formula->evaluate(*state);
        if (kept && timeMayPass(*state)) {
            state->delay();
            kept = formula->evaluate(*state);
        }
        // Checked after the delay, which may have carried the zone past the invariants.
        if (!kept || !state->checkInvariants()) {
            SymbolicState::release(state);
            return false;
        }
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    return next->put(item);
}
