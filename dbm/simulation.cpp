#include "dbm/simulation.h"

#include <algorithm>
#include <climits>

namespace {

// What (< -L(y)) adds to a bound, or dbm_infinity for a clock without L(y)
// (never the y of a witness). The reference clock's L is 0.
dbm_bound_t lowerTerm(const int32_t* lower, uint32_t y) {
    if (y == 0) return dbm_lt_zero;
    return lower[y] < 0 ? dbm_infinity : dbm_lt(-lower[y]);
}

}  // namespace

bool dbm_is_simulated_lu(const dbm_bound_t* z, const dbm_bound_t* other, uint32_t n,
                         const int32_t* lower, const int32_t* upper) {
    for (uint32_t y = 0; y < n; ++y) {
        const dbm_bound_t term = lowerTerm(lower, y);
        if (term == dbm_infinity) continue;
        const dbm_bound_t* zRow = z + y * n;
        const dbm_bound_t* otherRow = other + y * n;
        // x = 0: U(0) = 0 and Z[0][0] = (<= 0), so it may always be the x.
        if (y != 0 && otherRow[0] < zRow[0] &&
            dbm_bound_add_finite(otherRow[0], term) < dbm_le_zero) {
            return false;
        }
        for (uint32_t x = 1; x < n; ++x) {
            const dbm_bound_t bound = otherRow[x];
            if (x == y || bound >= zRow[x]) continue;
            if (upper[x] >= 0 && z[x] >= dbm_le(-upper[x]) &&
                dbm_bound_add_finite(bound, term) < z[x]) {
                return false;
            }
        }
    }
    return true;
}

dbm_relation_t dbm_relation_lu(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n,
                               const int32_t* lower, const int32_t* upper) {
    // Both directions in one pass over the two matrices, until each has
    // found its witness.
    bool inside = true;
    bool around = true;
    for (uint32_t y = 0; y < n && (inside || around); ++y) {
        const dbm_bound_t term = lowerTerm(lower, y);
        if (term == dbm_infinity) continue;
        const dbm_bound_t* aRow = a + y * n;
        const dbm_bound_t* bRow = b + y * n;
        if (y != 0) {
            const dbm_bound_t bBound = bRow[0];
            const dbm_bound_t aBound = aRow[0];
            if (bBound < aBound && dbm_bound_add_finite(bBound, term) < dbm_le_zero) inside = false;
            if (aBound < bBound && dbm_bound_add_finite(aBound, term) < dbm_le_zero) around = false;
        }
        for (uint32_t x = 1; x < n; ++x) {
            if (x == y || upper[x] < 0) continue;
            const dbm_bound_t aBound = aRow[x];
            const dbm_bound_t bBound = bRow[x];
            if (bBound < aBound) {
                if (a[x] >= dbm_le(-upper[x]) && dbm_bound_add_finite(bBound, term) < a[x]) {
                    inside = false;
                }
            } else if (aBound < bBound) {
                if (b[x] >= dbm_le(-upper[x]) && dbm_bound_add_finite(aBound, term) < b[x]) {
                    around = false;
                }
            }
        }
    }
    if (inside) return around ? dbm_relation_equal : dbm_relation_subset;
    return around ? dbm_relation_superset : dbm_relation_different;
}

dbm_inclusion_keys_t dbm_simulation_keys(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                         const int32_t* upper) {
    // A witness (x, 0): Z'[0][x] < Z[0][x] while Z[0][x] >= (<= -U(x)); so
    // Z[0][x] raised to (< -U(x)) never exceeds Z'[0][x] raised alike. A
    // witness (0, y): Z'[y][0] < Z[y][0] while Z'[y][0] <= (<= L(y)); so
    // Z[y][0] cut to (< L(y) + 1) never exceeds Z'[y][0] cut alike.
    int64_t lowers = 0;
    int64_t uppers = 0;
    for (uint32_t c = 1; c < n; ++c) {
        if (upper[c] >= 0) lowers += std::max(dbm[c], dbm_lt(-upper[c]));
        if (lower[c] >= 0) uppers += std::min(dbm[c * n], dbm_lt(lower[c] + 1));
    }
    auto saturate = [](int64_t sum) {
        return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    return {{saturate(lowers), saturate(uppers), 0, 0}};
}
