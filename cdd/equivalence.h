#ifndef TESSEL_CDD_EQUIVALENCE_H
#define TESSEL_CDD_EQUIVALENCE_H

// Semantic comparison and simplification of diagrams.

#include "cdd/reference.h"

// True when a and b hold the same valuations.
bool cdd_equiv(cdd_ref_t a, cdd_ref_t b);

// The same set with adjacent intervals merged wherever one child serves
// both.
cdd_ref_t cdd_merge_intervals(cdd_ref_t cdd);

#endif
