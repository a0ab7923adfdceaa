#ifndef TESSEL_DBM_PROPERTIES_H
#define TESSEL_DBM_PROPERTIES_H

// Cheap questions about one matrix.

#include <cstdint>

#include "dbm/bound.h"

// True when some diagonal entry is below (<= 0) (dbm_empty_mark included). A
// matrix of dimension 0 has no entry and is not empty.
bool dbm_is_empty(const dbm_bound_t* dbm, uint32_t n);

// True when no clock has an upper bound.
bool dbm_is_unbounded(const dbm_bound_t* dbm, uint32_t n);

// False when some diagonal entry is looser than (<= 0).
bool dbm_has_valid_diagonal(const dbm_bound_t* dbm, uint32_t n);

// Closed, not empty, and no clock allowed below 0.
bool dbm_is_valid(const dbm_bound_t* dbm, uint32_t n);

// A bit-wise bound on the magnitude of the finite entries: below 32766 it
// guarantees that every finite code c has -32766 <= c < 32766, so the matrix
// can be stored in 16-bit values with 32766 standing for infinity.
uint32_t dbm_bound_magnitude(const dbm_bound_t* dbm, uint32_t n);

#endif
