#ifndef TESSEL_DBM_RELAX_ROW_H
#define TESSEL_DBM_RELAX_ROW_H

// The inner step of every closure: shortening the paths of one row through
// one pivot.

#include <cstdint>
#include <cstring>

#include "dbm/bound.h"

namespace dbm_detail {

// Four bounds in one vector register (portable vector extension).
typedef int32_t RowLanes __attribute__((vector_size(16)));

// Four entries of relax_row at once.
inline void relax_lanes(dbm_bound_t* ri, const dbm_bound_t* rk, RowLanes ik) {
    RowLanes kj;
    RowLanes cur;
    std::memcpy(&kj, rk, sizeof kj);
    std::memcpy(&cur, ri, sizeof cur);
    const RowLanes sum = ik + kj - ((ik | kj) & 1);
    const RowLanes take = (sum < cur) & ~(kj == dbm_infinity);
    const RowLanes result = cur ^ ((cur ^ sum) & take);
    std::memcpy(ri, &result, sizeof result);
}

// Row i through pivot row k: ri[j] = min(ri[j], ik + rk[j]) wherever rk[j] is
// finite. The sum is formed in wrapping arithmetic and dropped when rk[j] is
// infinite, which keeps the loop free of branches. The rows must not overlap.
// Rows of four or more go four entries at a time; a last group that does not
// fill four overlaps the one before, which the minimum makes harmless.
inline void relax_row(dbm_bound_t* __restrict ri, const dbm_bound_t* __restrict rk, dbm_bound_t ik,
                      uint32_t n) {
    if (n < 4) {
        for (uint32_t j = 0; j < n; ++j) {
            dbm_bound_t kj = rk[j];
            dbm_bound_t sum = dbm_bound_add_finite(ik, kj);
            dbm_bound_t cur = ri[j];
            ri[j] = (kj != dbm_infinity && sum < cur) ? sum : cur;
        }
        return;
    }
    const RowLanes lanes = {ik, ik, ik, ik};
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) relax_lanes(ri + j, rk + j, lanes);
    if (j < n) relax_lanes(ri + n - 4, rk + n - 4, lanes);
}

}  // namespace dbm_detail

#endif
