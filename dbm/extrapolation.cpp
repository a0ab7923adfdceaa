#include "dbm/extrapolation.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/word_array.h"
#include "dbm/closure.h"
#include "dbm/lanes.h"
#include "dbm/relax_row.h"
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

namespace {

using dbm_detail::add_finite_lanes;
using dbm_detail::any_lane;
using dbm_detail::Lanes;
using dbm_detail::load_lanes;
using dbm_detail::store_lanes;

// One row of the diagonal lower/upper extrapolation, four entries at a time
// (a last group that does not fill four overlaps the one before: applying
// the step twice changes nothing). beyond_upper holds -1 for a clock beyond
// its upper constant, else 0. Entries whose constant is above the row's
// lower constant lose their bound; so do the columns of clocks beyond, which
// with `fill` get the row's path to the reference clock followed by the new
// lower bound new_lower[j] instead (the input is closed, so those entries had
// a bound). Returns the lanes that lost a bound, and in *outside those
// outside the columns of clocks beyond; the diagonal lane is left out.
Lanes extrapolate_row(dbm_bound_t* row, uint32_t n, uint32_t i, dbm_bound_t above,
                      const int32_t* beyond_upper, const dbm_bound_t* new_lower, bool fill,
                      Lanes* outside) {
    const Lanes infinity = {dbm_infinity, dbm_infinity, dbm_infinity, dbm_infinity};
    const Lanes diagonal = {static_cast<int32_t>(i), static_cast<int32_t>(i),
                            static_cast<int32_t>(i), static_cast<int32_t>(i)};
    const Lanes to_zero = {row[0], row[0], row[0], row[0]};
    Lanes lost = {0, 0, 0, 0};
    Lanes lost_outside = {0, 0, 0, 0};
    auto step = [&](uint32_t j) {
        const Lanes b = load_lanes(row + j);
        const Lanes beyond_column = load_lanes(beyond_upper + j);
        const Lanes index = Lanes{0, 1, 2, 3} + static_cast<int32_t>(j);
        const Lanes counted = (b != infinity) & (index != diagonal);
        const Lanes too_large = b > above;
        lost |= (too_large | beyond_column) & counted;
        lost_outside |= too_large & ~beyond_column & counted;
        const Lanes kept = (b & ~too_large) | (infinity & too_large);
        const Lanes lower_bound = load_lanes(new_lower + j);
        const Lanes replaced = fill ? add_finite_lanes(to_zero, lower_bound) : infinity;
        store_lanes(row + j, (replaced & beyond_column) | (kept & ~beyond_column));
    };
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) step(j);
    if (j < n) step(n - 4);
    *outside = lost_outside;
    return lost;
}

// The same row when only the lanes that lost a bound outside the columns of
// clocks beyond are asked for, and the diagonal entry is no larger than
// `above` (so it never counts as lost).
Lanes extrapolate_row_outside(dbm_bound_t* row, uint32_t n, dbm_bound_t above,
                              const int32_t* beyond_upper, const dbm_bound_t* new_lower,
                              bool fill) {
    const Lanes infinity = {dbm_infinity, dbm_infinity, dbm_infinity, dbm_infinity};
    const Lanes to_zero = {row[0], row[0], row[0], row[0]};
    Lanes lost_outside = {0, 0, 0, 0};
    auto step = [&](uint32_t j) {
        const Lanes b = load_lanes(row + j);
        const Lanes beyond_column = load_lanes(beyond_upper + j);
        const Lanes too_large = b > above;
        lost_outside |= too_large & ~beyond_column & (b != infinity);
        const Lanes replaced =
            fill ? add_finite_lanes(to_zero, load_lanes(new_lower + j)) : infinity;
        const Lanes loosened = too_large | beyond_column;
        const Lanes value = (replaced & beyond_column) | (infinity & ~beyond_column);
        store_lanes(row + j, (b & ~loosened) | (value & loosened));
    };
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) step(j);
    if (j < n) step(n - 4);
    return lost_outside;
}

// Every entry of a row set to one value, four at a time where the row is
// long enough (the last group may overlap the one before).
void fill_row(dbm_bound_t* row, uint32_t n, dbm_bound_t value) {
    if (n < 4) {
        base_fill_words(row, n, value);
        return;
    }
    const Lanes lanes = {value, value, value, value};
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) store_lanes(row + j, lanes);
    if (j < n) store_lanes(row + n - 4, lanes);
}

}  // namespace

namespace {

// The diagonal lower/upper extrapolation; prepare(row) runs on each row that
// keeps bounds, before its entries are decided (the rows of clocks beyond
// their lower constant lose every bound whatever it would do to them).
template <typename Prepare>
void extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                             const int32_t* upper, Prepare&& prepare) {
    if (n <= 1) return;
    // Every row is decided on row 0 as it stood before this call. A clock
    // beyond its upper constant loses every bound in its column but its new
    // lower bound.
    // Row 0 is read once, here, and then given its new lower bounds: the
    // other rows only need what this pass records about it.
    ScratchArray<int32_t, 256> beyond_upper(n);
    ScratchArray<dbm_bound_t, 256> new_lower(n);
    ScratchArray<uint8_t, 256> beyond_lower(n);
    for (uint32_t j = 0; j < n; ++j) {
        const dbm_bound_t lower_bound = dbm[j];
        beyond_lower[j] = below_minus(lower_bound, lower[j]) ? 1 : 0;
        const bool beyond_j = below_minus(lower_bound, upper[j]);
        beyond_upper[j] = beyond_j ? -1 : 0;
        new_lower[j] = beyond_j ? beyond(upper[j]) : dbm_infinity;
        if (beyond_j && j != 0) dbm[j] = new_lower[j];
    }
    // With a constant on the reference clock the closure goes through it, and
    // an entry in the column of a clock beyond its upper constant gets back
    // the path through the reference clock: the row's bound to it, then the
    // new lower bound. The row pass writes that value at once. It is a path
    // of the loosened matrix wherever the row keeps its bound to the
    // reference clock, and no path is shorter (every path is at least as long
    // as in the closed input, where that bound was tight), so such a row
    // needs no closure for those columns. Only rows that lost another bound
    // are closed again, and a row that lost its bound to the reference clock
    // first gives those filled values back.
    const bool fill =
        beyond_upper[0] == 0 && (dbm_has_max_constant(lower[0]) || dbm_has_max_constant(upper[0]));
    // The rows to close again: with `fill` those that lost a bound outside
    // the columns of clocks beyond (2 when that bound was the one to the
    // reference clock), otherwise every row that lost a bound; the row of a
    // clock beyond its lower constant stays without bounds and is not among
    // them.
    ScratchArray<uint8_t, 256> loosened(n);
    std::memset(loosened.get(), 0, n);
    // Whether an entry outside those columns was loosened at all.
    bool elsewhere = false;
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        const dbm_bound_t diagonal = row[i];
        if (beyond_lower[i] != 0) {
            fill_row(row, n, dbm_infinity);
            row[i] = diagonal;
            continue;
        }
        prepare(row);
        // The codes above (<= lower[i]) have a larger constant.
        const dbm_bound_t above = static_cast<dbm_bound_t>(
            std::clamp<int64_t>(2 * int64_t{lower[i]} + 1, INT32_MIN, INT32_MAX));
        const dbm_bound_t to_zero = row[0];
        const bool filled = fill && to_zero != dbm_infinity;
        bool lost_any = false;
        bool lost_outside = false;
        if (n < 4) {
            for (uint32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const dbm_bound_t b = row[j];
                const bool too_large = b > above;
                const bool finite = b != dbm_infinity;
                if ((too_large || beyond_upper[j] != 0) && finite) lost_any = true;
                if (too_large && beyond_upper[j] == 0 && finite) lost_outside = true;
                const dbm_bound_t through_zero =
                    filled ? dbm_bound_add_finite(to_zero, new_lower[j]) : dbm_infinity;
                row[j] = beyond_upper[j] != 0 ? through_zero : too_large ? dbm_infinity : b;
            }
        } else if (fill && diagonal <= above) {
            lost_outside = any_lane(extrapolate_row_outside(row, n, above, beyond_upper.get(),
                                                            new_lower.get(), filled));
        } else {
            Lanes outside;
            lost_any = any_lane(extrapolate_row(row, n, i, above, beyond_upper.get(),
                                                new_lower.get(), filled, &outside));
            lost_outside = any_lane(outside);
        }
        // The diagonal keeps its (<= 0).
        row[i] = diagonal;
        elsewhere |= lost_outside;
        if (fill) {
            if (lost_outside) loosened[i] = filled && row[0] == dbm_infinity ? 2 : 1;
        } else if (lost_any) {
            loosened[i] = 1;
        }
    }
    if (!elsewhere) return;
    if (fill) {
        for (uint32_t i = 1; i < n; ++i) {
            if (loosened[i] != 2) continue;
            dbm_bound_t* row = dbm + i * n;
            for (uint32_t j = 1; j < n; ++j) {
                if (beyond_upper[j] != 0 && j != i) row[j] = dbm_infinity;
            }
        }
    }
    close_loosened_rows(dbm, n, loosened.get(), lower, upper);
}

}  // namespace

void dbm_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                 const int32_t* upper) {
    extrapolate_diagonal_lu(dbm, n, lower, upper, [](dbm_bound_t*) {});
}

bool dbm_delay_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, bool delay,
                                       const dbm_bound_t* bounds, const int32_t* lower,
                                       const int32_t* upper) {
    if (n <= 1) return true;
    // An upper bound never tightens a lower bound of a non-empty zone, so
    // each is checked against the zone alone. Few clocks have a bound at a
    // time, so the rows below look only at those.
    ScratchArray<uint32_t, 256> bounded(n);
    uint32_t count = 0;
    for (uint32_t c = 1; c < n; ++c) {
        if (bounds[c] == dbm_infinity) continue;
        if (dbm[c] <= dbm_bound_complement(bounds[c])) {
            dbm[0] = dbm_empty_mark;
            return false;
        }
        bounded[count++] = c;
    }
    // A shorter path from a row r to any clock q goes r -> i -> 0 -> q
    // through one new upper bound (two of them make a cycle through 0 that is
    // never negative), so row r improves exactly when its path to 0 does, by
    // that path plus row 0. Its other entries need that only when the new
    // path to 0 beats the one the closed input had: they were tight against
    // that one. Row 0 stays as it is under the delay and the bounds; when
    // the rows read it, the extrapolation has loosened it only in the columns
    // of clocks beyond their upper constant, whose entries it replaces in
    // every row anyway.
    const uint32_t* clocks = bounded.get();
    extrapolate_diagonal_lu(dbm, n, lower, upper, [&](dbm_bound_t* row) {
        const dbm_bound_t before = row[0];
        dbm_bound_t best = delay ? dbm_infinity : before;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t q = clocks[k];
            const dbm_bound_t entry = row[q];
            const dbm_bound_t sum = dbm_bound_add_finite(entry, bounds[q]);
            best = entry != dbm_infinity && sum < best ? sum : best;
        }
        if (best < before) {
            dbm_detail::relax_row(row, dbm, best, n);
        } else {
            row[0] = best;
        }
    });
    return true;
}
