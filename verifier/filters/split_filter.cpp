#include "verifier/filters/split_filter.h"

#include "dbm/constrain.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

SplitFilter::SplitFilter(System* system, uint32_t i, uint32_t j, dbm_bound_t bound,
                         pipeline::Sink<SuccessorPair>* successor)
    : system(system), i(i), j(j), bound(bound) {
    connect(successor);
}

bool SplitFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const uint32_t n = region::dimension(state->zone);
    const dbm_bound_t* d = region::matrix(state->zone);
    if (i >= n || j >= n || d[i * n + j] <= bound || d[j * n + i] <= 1 - bound) {
        return next->put(item);
    }
    SymbolicState* copy = SymbolicState::clone(state);
    dbm_constrain(region::matrix(state->zone), n, i, j, bound);
    bool taken;
    try {
        taken = next->put(item);
    } catch (...) {
        SymbolicState::release(copy);
        throw;
    }
    dbm_constrain(region::matrix(copy->zone), n, j, i, 1 - bound);
    item->first = copy;
    const bool complementTaken = next->put(item);
    return taken || complementTaken;
}
