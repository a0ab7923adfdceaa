#ifndef TESSEL_DBM_POINT_H
#define TESSEL_DBM_POINT_H

// Whether a clock valuation lies in a zone. A valuation holds n values, entry
// 0 for the reference clock (0).

#include <cstdint>

#include "dbm/bound.h"

bool dbm_contains_int_point(const int32_t* point, const dbm_bound_t* dbm, uint32_t n);

// With a tolerance of 1e-10: a strict bound needs the difference at least
// 1e-10 below its constant, a non-strict one at most 1e-10 above it.
bool dbm_contains_real_point(const double* point, const dbm_bound_t* dbm, uint32_t n);

#endif
