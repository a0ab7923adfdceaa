#ifndef TESSEL_CDD_QUANTIFICATION_H
#define TESSEL_CDD_QUANTIFICATION_H

// Existential quantification of clocks and boolean levels.

#include <cstdint>

#include "cdd/reference.h"
#include "dbm/bound.h"

// boolMask has one word per level (non-zero: quantify that boolean level),
// clockMask one word per clock (non-zero: quantify that clock).
cdd_ref_t cdd_exist(cdd_ref_t cdd, const uint32_t* boolMask, const uint32_t* clockMask);

// c with the constraints that lower < x_i - x_j <= upper implies through the
// quantified clocks added at every node that shares a quantified clock with
// (i, j). matrix is the n x n bound matrix of the quantification in progress
// (entry r + c * n the recorded upper bound on x_c - x_r), n the clock count.
cdd_ref_t cdd_propagate(cdd_ref_t c, const uint32_t* clockMask, dbm_bound_t lower, uint32_t i,
                        uint32_t j, dbm_bound_t upper, const dbm_bound_t* matrix);

#endif
