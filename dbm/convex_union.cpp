/*
 * Takes the entry-wise maximum, skipping the first and last diagonal entries.
 */
#include "dbm/convex_union.h"

void dbm_convex_union(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t n) {
    if (n <= 1) return;
    const uint32_t end = n * n - 1;
    for (uint32_t k = 1; k < end; ++k) dst[k] = dbm_bound_max(dst[k], src[k]);
}
