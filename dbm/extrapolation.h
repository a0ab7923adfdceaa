#ifndef TESSEL_DBM_EXTRAPOLATION_H
#define TESSEL_DBM_EXTRAPOLATION_H

// Abstractions that keep the set of zones of an exploration finite: bounds
// beyond the constants a clock is ever compared with are loosened. Each result
// contains its input and is closed when the input was. The arrays hold one
// constant per clock, entry 0 for the reference clock; dbm_no_max_constant
// (dbm/max_constants.h) marks a clock compared with nothing.

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/max_constants.h"

// By the maximal constants M.
void dbm_extrapolate_max(dbm_bound_t* dbm, uint32_t n, const int32_t* max);

// Diagonal form by the maximal constants M: a clock above its constant loses
// every difference bound with the other clocks.
void dbm_extrapolate_diagonal_max(dbm_bound_t* dbm, uint32_t n, const int32_t* max);

// By lower (L) and upper (U) maximal constants.
void dbm_extrapolate_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper);

// Diagonal form by lower and upper maximal constants.
void dbm_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                 const int32_t* upper);

// The same as dbm_future (with `delay`), then adding the upper bounds
// x_c <= bounds[c] (dbm_infinity for none; bounds[0] is dbm_infinity) as
// dbm_constrain_upper_bounds does, then dbm_extrapolate_diagonal_lu, in one
// pass over the rows: the rows of clocks beyond their lower constant lose
// every bound, so the bounds are never worked into them. False, with the
// empty mark, when the bounds leave no valuation.
bool dbm_delay_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, bool delay,
                                       const dbm_bound_t* bounds, const int32_t* lower,
                                       const int32_t* upper);

#endif
