#ifndef TESSEL_DBM_CONVEX_UNION_H
#define TESSEL_DBM_CONVEX_UNION_H

#include <cstdint>

#include "dbm/bound.h"

// dst becomes the smallest zone containing both zones (entry-wise maximum);
// the union of two closed matrices is closed.
void dbm_convex_union(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t n);

#endif
