#ifndef TESSEL_CDD_INTERVAL_H
#define TESSEL_CDD_INTERVAL_H

// Diagrams of one constraint. A lower bound l on a difference means that the
// difference does not satisfy l; cdd_minus_infinity (or anything below it)
// is no lower bound, dbm_infinity no upper bound. An interval that holds no
// value is false and one that holds every value is true.

#include <cstdint>

#include "cdd/reference.h"
#include "dbm/bound.h"

// The boolean variable of a level: false when low, true when high.
cdd_ref_t cdd_bdd_var(uint32_t level);

// lower < x_i - x_j <= upper on the level of (i, j), in bound terms.
cdd_ref_t cdd_interval(uint32_t level, dbm_bound_t lower, dbm_bound_t upper);
// x_i - x_j satisfies bound.
cdd_ref_t cdd_upper(uint32_t level, dbm_bound_t bound);

// The same by clock pair, in either order; for i == j the difference is 0.
cdd_ref_t cdd_interval_clocks(uint32_t i, uint32_t j, dbm_bound_t lower, dbm_bound_t upper);
cdd_ref_t cdd_upper_clocks(uint32_t i, uint32_t j, dbm_bound_t bound);

#endif
