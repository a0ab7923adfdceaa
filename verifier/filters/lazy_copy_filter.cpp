/*
 * Turns one state's run of transitions, closed by an empty edge array, into pairs that can each be
 * consumed separately.
 */
#include "verifier/filters/lazy_copy_filter.h"

#include "verifier/model/symbolic_state.h"

bool LazyCopyFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    try {
        if (!item->second.isEmpty()) {
            if (!pending.isEmpty()) {
                // For t1, t2, end: a copy leaves with t1 when t2 arrives, then the state itself
                // with t2.
                SuccessorPair copy(SymbolicState::clone(state), pending);
                next->put(&copy);
            }
            pending = ConstEdgeArray::intern(item->second);
        } else if (!pending.isEmpty()) {
            SuccessorPair last(state, pending);
            pending = ConstEdgeArray::empty;
            next->put(&last);
        } else {
            SymbolicState::release(state);
        }
    } catch (...) {
        pending = ConstEdgeArray::empty;
        throw;
    }
    return true;
}
