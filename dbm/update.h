#ifndef TESSEL_DBM_UPDATE_H
#define TESSEL_DBM_UPDATE_H

// Clock updates of a closed zone; x is never the reference clock 0. The
// results are closed. Values are in clock units; the caller keeps them small
// enough for the bound encoding.

#include <cstdint>

#include "dbm/bound.h"

// x := value
void dbm_assign_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value);

// x := y
void dbm_copy_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y);

// x := x + value (no intersection with x >= 0)
void dbm_shift_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value);

// x := y + value (no intersection with x >= 0)
void dbm_assign_clock_sum(dbm_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y, int32_t value);

#endif
