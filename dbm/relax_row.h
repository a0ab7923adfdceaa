#ifndef TESSEL_DBM_RELAX_ROW_H
#define TESSEL_DBM_RELAX_ROW_H

// The inner step of every closure: shortening the paths of one row through
// one pivot.

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/lanes.h"
#include "dbm/wide_lanes.h"

namespace dbm_detail {

// Four entries of relax_row at once.
inline void relax_lanes(dbm_bound_t* ri, const dbm_bound_t* rk, Lanes ik) {
    const Lanes kj = load_lanes(rk);
    const Lanes cur = load_lanes(ri);
    const Lanes sum = add_finite_lanes(ik, kj);
    const Lanes take = (sum < cur) & ~(kj == dbm_infinity);
    store_lanes(ri, cur ^ ((cur ^ sum) & take));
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
    const Lanes lanes = {ik, ik, ik, ik};
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) relax_lanes(ri + j, rk + j, lanes);
    if (j < n) relax_lanes(ri + n - 4, rk + n - 4, lanes);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// relax_row on lanes of type V, for rows of at least as many entries as V
// has lanes.
template <typename V>
[[gnu::always_inline]] inline void relax_row_wide(dbm_bound_t* __restrict ri,
                                                  const dbm_bound_t* __restrict rk,
                                                  dbm_bound_t ik, uint32_t n) {
    const V lanes = splat<V>(ik);
    const V infinity = splat<V>(dbm_infinity);
    for_each_group_read_first<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        const V kj = load_wide<V>(rk + j);
        const V cur = load_wide<V>(ri + j);
        return [=]() __attribute__((always_inline)) {
            const V sum = add_finite_wide(lanes, kj);
            const V take = (sum < cur) & (kj != infinity);
            store_wide(ri + j, cur ^ ((cur ^ sum) & take));
        };
    });
}

#pragma GCC diagnostic pop

}  // namespace dbm_detail

#endif
