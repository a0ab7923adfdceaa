#ifndef TESSEL_DBM_ENCODED_CONVEX_UNION_H
#define TESSEL_DBM_ENCODED_CONVEX_UNION_H

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"

// dbm becomes its convex union with the block's zone (same dimension);
// minimal blocks are decoded into scratch (n * n entries) first. A corrupt
// block ends the process (status 2) with "... invalid encoded DBM to read".
void dbm_convex_union_encoded(dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                              dbm_bound_t* scratch);

#endif
