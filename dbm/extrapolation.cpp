#include "dbm/extrapolation.h"

#include "dbm/closure.h"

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
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        if (below_minus(dbm[i], max[i])) {
            // x_i is beyond its constant: it keeps only its loosened lower bound.
            row[0] = dbm_infinity;
            dbm[i] = beyond(max[i]);
            for (uint32_t j = 1; j < n; ++j) {
                if (j == i) continue;
                row[j] = dbm_infinity;
                dbm_bound_t& column = dbm[j * n + i];
                changed |= column != dbm_infinity;
                column = dbm_infinity;
            }
        } else {
            for (uint32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                if (row[j] != dbm_infinity && dbm_bound_constant(row[j]) > max[i]) {
                    row[j] = dbm_infinity;
                    changed = true;
                }
            }
        }
    }
    if (changed) dbm_close_bounded_clocks(dbm, n, max, max);
}

void dbm_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                 const int32_t* upper) {
    bool changed = false;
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
                changed |= row[j] != dbm_infinity;
                row[j] = dbm_infinity;
            }
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        if (below_minus(dbm[i], upper[i])) dbm[i] = beyond(upper[i]);
    }
    if (changed) dbm_close_bounded_clocks(dbm, n, lower, upper);
}
