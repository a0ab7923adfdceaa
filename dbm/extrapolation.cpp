#include "dbm/extrapolation.h"

#include "dbm/closure.h"
#include "dbm/scratch.h"

using dbm_detail::ScratchArray;

namespace {

// (< -m), or (<= 0) when m is negative: the loosened lower bound of a clock
// that is known to be beyond its constant m.
inline dbm_bound_t beyond(int32_t m) {
    return m < 0 ? dbm_le_zero : dbm_lt(-m);
}

inline bool below_minus(dbm_bound_t b, int32_t m) {
    return dbm_bound_constant(b) < -m;
}

// The maximal-constant extrapolation is this with lower == upper.
void extrapolate_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper) {
    bool changed = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (below_minus(dbm[i], upper[i])) {
            dbm[i] = beyond(upper[i]);
            changed |= dbm_has_max_constant(upper[i]);
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            if (!dbm_has_max_constant(upper[j])) {
                // A clock compared with nothing keeps only x_j >= 0.
                row[j] = row[0];
                continue;
            }
            dbm_bound_t b = row[j];
            if (b != dbm_infinity && dbm_bound_constant(b) > lower[i]) {
                row[j] = dbm_infinity;
                changed |= dbm_has_max_constant(lower[i]);
            } else if (below_minus(b, upper[j])) {
                row[j] = dbm_lt(-upper[j]);
                changed = true;
            }
        }
    }
    if (changed) dbm_close_bounded_clocks(dbm, n, lower, upper);
}

}  // namespace

void dbm_extrapolate_max(dbm_bound_t* dbm, uint32_t n, const int32_t* max) {
    extrapolate_lu(dbm, n, max, max);
}

void dbm_extrapolate_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper) {
    extrapolate_lu(dbm, n, lower, upper);
}

void dbm_extrapolate_diagonal_max(dbm_bound_t* dbm, uint32_t n, const int32_t* max) {
    if (n <= 1) return;
    bool changed = false;
    // The entries that closure may tighten again: a row of a clock beyond its
    // constant stays without bounds, every other loosened entry is listed.
    ScratchArray<uint32_t, 1024> loosened(n * n);
    uint32_t count = 0;
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        if (below_minus(dbm[i], max[i])) {
            // x_i is beyond its constant: it keeps only its loosened lower bound.
            row[0] = dbm_infinity;
            const dbm_bound_t lower = beyond(max[i]);
            if (dbm[i] != lower) loosened[count++] = i;
            dbm[i] = lower;
            for (uint32_t j = 1; j < n; ++j) {
                if (j == i) continue;
                row[j] = dbm_infinity;
                dbm_bound_t& column = dbm[j * n + i];
                if (column != dbm_infinity) {
                    changed = true;
                    loosened[count++] = j * n + i;
                }
                column = dbm_infinity;
            }
        } else {
            for (uint32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                if (row[j] != dbm_infinity && dbm_bound_constant(row[j]) > max[i]) {
                    row[j] = dbm_infinity;
                    changed = true;
                    loosened[count++] = i * n + j;
                }
            }
        }
    }
    if (changed) dbm_close_loosened(dbm, n, loosened.get(), count, max, max);
}

void dbm_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                 const int32_t* upper) {
    bool changed = false;
    // The entries that closure may tighten again: a row of a clock beyond its
    // lower constant stays without bounds, every other loosened entry is
    // listed.
    ScratchArray<uint32_t, 1024> loosened(n * n);
    uint32_t count = 0;
    // Row 0 is read as it stood before this call: lower bounds are loosened
    // only after every other row has been decided.
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        const bool beyond_lower = below_minus(dbm[i], lower[i]);
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            if (beyond_lower) {
                row[j] = dbm_infinity;
            } else if (dbm_bound_constant(row[j]) > lower[i] || below_minus(dbm[j], upper[j])) {
                if (row[j] != dbm_infinity) {
                    changed = true;
                    loosened[count++] = i * n + j;
                }
                row[j] = dbm_infinity;
            }
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        if (!below_minus(dbm[i], upper[i])) continue;
        const dbm_bound_t loose = beyond(upper[i]);
        if (dbm[i] != loose) loosened[count++] = i;
        dbm[i] = loose;
    }
    if (changed) dbm_close_loosened(dbm, n, loosened.get(), count, lower, upper);
}
