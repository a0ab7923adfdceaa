#ifndef TESSEL_DBM_RELAX_ROW_H
#define TESSEL_DBM_RELAX_ROW_H

// The inner step of every closure: shortening the paths of one row through
// one pivot.

#include <cstdint>

#include "dbm/bound.h"

namespace dbm_detail {

// Row i through pivot row k: ri[j] = min(ri[j], ik + rk[j]) wherever rk[j] is
// finite. The sum is formed in wrapping arithmetic and dropped when rk[j] is
// infinite, which keeps the loop free of branches. The rows must not overlap.
inline void relax_row(dbm_bound_t* __restrict ri, const dbm_bound_t* __restrict rk, dbm_bound_t ik,
                      uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) {
        dbm_bound_t kj = rk[j];
        dbm_bound_t sum = dbm_bound_add_finite(ik, kj);
        dbm_bound_t cur = ri[j];
        ri[j] = (kj != dbm_infinity && sum < cur) ? sum : cur;
    }
}

}  // namespace dbm_detail

#endif
