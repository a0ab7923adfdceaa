#ifndef TESSEL_DBM_CONSTRAIN_H
#define TESSEL_DBM_CONSTRAIN_H

// Adding constraints to a closed zone. Each function leaves the matrix closed,
// or reports the zone empty by returning false with dbm_empty_mark at (0, 0).
// A constraint that is no tighter than the current entry costs nothing.

#include <cstdint>

#include "dbm/bound.h"

// x_i - x_j bounded by bound, as three consecutive 32-bit words.
struct dbm_constraint_t {
    uint32_t i;
    uint32_t j;
    dbm_bound_t bound;
};
static_assert(sizeof(dbm_constraint_t) == 12);

bool dbm_constrain(dbm_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, dbm_bound_t bound);

// Sets one bound without closing and marks i and j in the touched-clock bit
// string; the caller closes once with dbm_close_touched after the last one.
// False (with the empty mark) when the bound contradicts entry (j, i).
bool dbm_tighten(dbm_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, dbm_bound_t bound,
                 uint32_t* touched);

// The triples in order; stops at the first one that empties the zone.
bool dbm_constrain_many(dbm_bound_t* dbm, uint32_t n, const dbm_constraint_t* constraints,
                        uint32_t count);

// The same with each triple's clock numbers mapped through index (clock
// number -> matrix index).
bool dbm_constrain_indexed(dbm_bound_t* dbm, uint32_t n, const uint32_t* index,
                           const dbm_constraint_t* constraints, uint32_t count);

// Upper bounds x_i - x_0 bounded by bounds[k] for the clocks i = clocks[k],
// all at once: the same closed zone (or emptiness) as adding them one after
// another, in a single pass over the rows that improve.
bool dbm_constrain_upper_bounds(dbm_bound_t* dbm, uint32_t n, const uint32_t* clocks,
                                const dbm_bound_t* bounds, uint32_t count);

// Lets time pass (dbm_future) and then adds the upper bounds as
// dbm_constrain_upper_bounds does; rows whose bound to the reference clock
// ends up no tighter than before the delay keep every other entry.
bool dbm_delay_within_upper_bounds(dbm_bound_t* dbm, uint32_t n, const uint32_t* clocks,
                                   const dbm_bound_t* bounds, uint32_t count);

// x == value.
bool dbm_constrain_clock_equal(dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value);

#endif
