#ifndef TESSEL_CDD_CONTAINS_H
#define TESSEL_CDD_CONTAINS_H

// Zone inclusion in a diagram.

#include <cstdint>

#include "cdd/reference.h"
#include "dbm/bound.h"

// True when every valuation of the closed zone (dimension dim) lies in the
// diagram's set. false contains nothing, not even an empty zone; a diagram
// that constrains a clock from dim up contains no zone there.
bool cdd_contains(cdd_ref_t cdd, const dbm_bound_t* dbm, uint32_t dim);

// Copies n words with a block memory copy.
void cdd_copy_words(uint32_t* dst, const uint32_t* src, uint32_t n);

#endif
