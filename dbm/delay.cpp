#include "dbm/delay.h"

void dbm_future(dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) dbm[i * n] = dbm_infinity;
}

void dbm_past(dbm_bound_t* dbm, uint32_t n, uint32_t first_clock) {
    for (uint32_t j = first_clock; j < n; ++j) {
        if (dbm[j] >= dbm_le_zero) continue;
        // Going back in time, x_j can fall until some other clock reaches 0
        // first: the new lower bound is the tightest x_i - x_j bound.
        dbm_bound_t lower = dbm_le_zero;
        for (uint32_t i = 1; i < n; ++i) lower = dbm_bound_min(lower, dbm[i * n + j]);
        dbm[j] = lower;
    }
}
