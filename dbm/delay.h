#ifndef TESSEL_DBM_DELAY_H
#define TESSEL_DBM_DELAY_H

// Letting time pass forwards or backwards. Both keep a closed matrix closed.

#include <cstdint>

#include "dbm/bound.h"

// Every valuation reachable by a delay: the upper bounds (i, 0) go.
void dbm_future(dbm_bound_t* dbm, uint32_t n);

// Every valuation from which a delay reaches the zone: the lower bounds of the
// clocks first_clock .. n - 1 are relaxed as far as the other clocks allow
// (callers pass 1).
void dbm_past(dbm_bound_t* dbm, uint32_t n, uint32_t first_clock);

#endif
