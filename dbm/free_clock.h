#ifndef TESSEL_DBM_FREE_CLOCK_H
#define TESSEL_DBM_FREE_CLOCK_H

// Removing constraints from a closed zone; x is never the reference clock 0.
// Every result is closed and still has x >= 0.

#include <cstdint>

#include "dbm/bound.h"

// Every constraint on x except x >= 0.
void dbm_free_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x);

// Every upper bound of x (x - y for all y).
void dbm_free_upper(dbm_bound_t* dbm, uint32_t n, uint32_t x);

void dbm_free_all_upper(dbm_bound_t* dbm, uint32_t n);

// True when no clock has an upper bound (only row 0 may hold constraints).
bool dbm_is_free_all_upper(const dbm_bound_t* dbm, uint32_t n);

// Every lower bound of x (y - x for all y).
void dbm_free_lower(dbm_bound_t* dbm, uint32_t n, uint32_t x);

void dbm_free_all_lower(dbm_bound_t* dbm, uint32_t n);

// 0 when no clock has a lower bound; otherwise (j << 16) | i for the first
// entry (i, j), row by row, that differs from (i, 0).
uint32_t dbm_test_free_all_lower(const dbm_bound_t* dbm, uint32_t n);

#endif
