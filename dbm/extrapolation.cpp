#include "dbm/extrapolation.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/word_array.h"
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

// Closes through the clocks with a constant again, relaxing only the rows
// marked in loosened.
void close_loosened_rows(dbm_bound_t* dbm, uint32_t n, const uint8_t* loosened,
                         const int32_t* first, const int32_t* second) {
    ScratchArray<uint32_t, 256> rows(n);
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (loosened[i] != 0) rows[count++] = i;
    }
    dbm_close_rows(dbm, n, rows.get(), count, first, second);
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
    // Whether each row has an entry that closure may tighten again; the row of
    // a clock beyond its constant stays without bounds, and so does a
    // loosened lower bound (no other entry of its column is left).
    ScratchArray<uint8_t, 256> loosened(n);
    std::memset(loosened.get(), 0, n);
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
                if (column != dbm_infinity) {
                    changed = true;
                    loosened[j] = 1;
                }
                column = dbm_infinity;
            }
        } else {
            for (uint32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                if (row[j] != dbm_infinity && dbm_bound_constant(row[j]) > max[i]) {
                    row[j] = dbm_infinity;
                    changed = true;
                    loosened[i] = 1;
                }
            }
        }
    }
    if (changed) close_loosened_rows(dbm, n, loosened.get(), max, max);
}

void dbm_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                 const int32_t* upper) {
    if (n <= 1) return;
    // Row 0 is read as it stood before this call: lower bounds are loosened
    // only after every other row has been decided. A clock beyond its upper
    // constant loses every bound in its column but its lower bound.
    ScratchArray<int32_t, 256> beyond_upper(n);
    for (uint32_t j = 0; j < n; ++j) beyond_upper[j] = below_minus(dbm[j], upper[j]) ? 1 : 0;
    // Whether each row has an entry that closure may tighten again; the row of
    // a clock beyond its lower constant stays without bounds, and so does a
    // loosened lower bound (no other entry of its column is left).
    ScratchArray<uint8_t, 256> loosened(n);
    std::memset(loosened.get(), 0, n);
    bool changed = false;
    // Whether an entry outside those columns was loosened.
    bool elsewhere = false;
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        const dbm_bound_t diagonal = row[i];
        if (below_minus(dbm[i], lower[i])) {
            base_fill_words(row, n, dbm_infinity);
            row[i] = diagonal;
            continue;
        }
        // The codes above (<= lower[i]) have a larger constant.
        const dbm_bound_t above = static_cast<dbm_bound_t>(
            std::clamp<int64_t>(2 * int64_t{lower[i]} + 1, INT32_MIN, INT32_MAX));
        uint32_t count = 0;
        uint32_t outside = 0;
        for (uint32_t j = 0; j < n; ++j) {
            const dbm_bound_t b = row[j];
            const int32_t loose = static_cast<int32_t>(b > above) | beyond_upper[j];
            const int32_t lost = loose & static_cast<int32_t>(b != dbm_infinity);
            count += static_cast<uint32_t>(lost);
            outside += static_cast<uint32_t>(lost & (1 - beyond_upper[j]));
            row[j] = loose != 0 ? dbm_infinity : b;
        }
        // The diagonal keeps its (<= 0).
        if (row[i] != diagonal) {
            row[i] = diagonal;
            --count;
            outside -= static_cast<uint32_t>(1 - beyond_upper[i]);
        }
        if (count != 0) {
            changed = true;
            loosened[i] = 1;
        }
        elsewhere |= outside != 0;
    }
    for (uint32_t i = 1; i < n; ++i) {
        if (beyond_upper[i] == 0) continue;
        dbm[i] = beyond(upper[i]);
    }
    if (!changed) return;
    if (elsewhere) {
        close_loosened_rows(dbm, n, loosened.get(), lower, upper);
        return;
    }
    // Only whole columns of clocks beyond their upper constants lost their
    // bounds, and every other entry is still tight: a path into such a clock
    // now ends with its lower bound, after the shortest path to the reference
    // clock, which is the row's entry in column 0 (when the reference clock
    // is a clock the closure goes through).
    if (lower[0] == dbm_no_max_constant && upper[0] == dbm_no_max_constant) return;
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        if (row[0] == dbm_infinity) continue;
        for (uint32_t j = 1; j < n; ++j) {
            if (beyond_upper[j] != 0 && j != i) row[j] = dbm_bound_add_finite(row[0], dbm[j]);
        }
    }
}
