#ifndef TESSEL_DBM_UNCONSTRAINED_H
#define TESSEL_DBM_UNCONSTRAINED_H

// The zone of all valuations with non-negative clocks: row 0 and the diagonal
// hold (<= 0), every other entry is infinity. It is closed.

#include <cstdint>

#include "dbm/bound.h"

void dbm_init_unconstrained(dbm_bound_t* dbm, uint32_t n);

// True when the matrix is exactly what dbm_init_unconstrained writes.
bool dbm_is_unconstrained(const dbm_bound_t* dbm, uint32_t n);

#endif
