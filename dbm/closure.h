#ifndef TESSEL_DBM_CLOSURE_H
#define TESSEL_DBM_CLOSURE_H

// Closure of a difference bound matrix: every entry (i, j) becomes the
// tightest bound implied by the paths from i to j. The constraint, update and
// relation operations expect closed matrices and leave them closed.
//
// A matrix of dimension n is n * n bounds in row-major order; entry (i, j),
// at index i * n + j, bounds x_i - x_j, and x_0 is the reference clock (0).
// An operation that finds the zone empty writes dbm_empty_mark at (0, 0) and
// returns false; the rest of the matrix then means nothing.

#include <cstdint>

#include "dbm/bound.h"

// Full closure (Floyd-Warshall, stopping at the first negative cycle).
bool dbm_close(dbm_bound_t* dbm, uint32_t n);

// Restores the closed form after entry (i, j) alone was tightened; the caller
// has already checked it against entry (j, i), so the zone is not empty.
void dbm_close_pair(dbm_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j);

// Closure through clock k only.
bool dbm_close_clock(dbm_bound_t* dbm, uint32_t n, uint32_t k);

// Closure through the clocks marked in a touched-clock bit string of
// (n + 31) / 32 words (clock k is bit k % 32 of word k / 32): enough after
// tightening entries whose both clocks are marked in a closed matrix.
bool dbm_close_touched(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched);

// The same closure, through the reference clock last. The paths are the same
// in any order of the clocks; the order decides how many rows have a finite
// entry to pass on at each clock. A matrix made of the unconstrained zone and
// a few constraints between clocks (a decoded minimal graph) keeps most rows
// nearly all infinite until the reference clock joins them, so each earlier
// clock relaxes few rows besides row 0.
bool dbm_close_touched_reference_last(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched);

// Closure through every clock with a maximal constant in either array (see
// dbm/extrapolation.h); extrapolation only loosens, so there is no emptiness
// test.
void dbm_close_bounded_clocks(dbm_bound_t* dbm, uint32_t n, const int32_t* first,
                              const int32_t* second);

// The same result after entries of only the listed rows of a closed matrix
// were loosened: paths that avoid those entries were tight before and stay
// so, so every other row is tight already and only the listed rows are
// relaxed, through the same clocks.
void dbm_close_rows(dbm_bound_t* dbm, uint32_t n, const uint32_t* rows, uint32_t count,
                    const int32_t* first, const int32_t* second);

bool dbm_is_closed(const dbm_bound_t* dbm, uint32_t n);

#endif
