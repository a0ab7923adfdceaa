#include "dbm/extrapolation.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/word_array.h"
#include "dbm/closure.h"
#include "dbm/lane_choice.h"
#include "dbm/lanes.h"
#include "dbm/relax_row.h"
#include "dbm/scratch.h"
#include "dbm/wide_lanes.h"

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

// The row loops below are inlined into versions for four and for eight
// lanes; no eight-lane value crosses a call (the warning about passing them
// comes at the end of the file).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using dbm_detail::add_finite_wide;
using dbm_detail::any_wide;
using dbm_detail::for_each_group;
using dbm_detail::for_each_group_read_first;
using dbm_detail::lane_numbers;
using dbm_detail::LaneTraits;
using dbm_detail::load_wide;
using dbm_detail::splat;
using dbm_detail::store_wide;

// What the rows of the diagonal lower/upper extrapolation read of row 0 as
// it stood before the call: beyond_upper holds -1 for a clock beyond its
// upper constant, else 0, and new_lower the new lower bound of such a clock.
struct RowZero {
    const int32_t* beyond_upper;
    const dbm_bound_t* new_lower;
};

// One row of the diagonal lower/upper extrapolation, a group of lanes at a
// time. Entries whose constant is above the row's lower constant lose their
// bound; so do the columns of clocks beyond, which with `fill` get the row's
// path to the reference clock followed by the new lower bound instead (the
// input is closed, so those entries had a bound). Whether an entry lost a
// bound goes to *lost, whether one outside the columns of clocks beyond did
// to *lost_outside; the diagonal is left out.
template <typename V>
[[gnu::always_inline]] inline void extrapolate_row(dbm_bound_t* row, uint32_t n, uint32_t i,
                                                   dbm_bound_t above, RowZero zero, bool fill,
                                                   bool* lost, bool* lost_outside) {
    const V infinity = splat<V>(dbm_infinity);
    const V diagonal = splat<V>(static_cast<int32_t>(i));
    const V to_zero = splat<V>(row[0]);
    V lost_lanes{};
    V outside_lanes{};
    for_each_group_read_first<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        const V b = load_wide<V>(row + j);
        const V beyond_column = load_wide<V>(zero.beyond_upper + j);
        const V new_lower = fill ? load_wide<V>(zero.new_lower + j) : infinity;
        return [&, b, beyond_column, new_lower, j]() __attribute__((always_inline)) {
            const V index = lane_numbers<V>() + static_cast<int32_t>(j);
            const V counted = (b != infinity) & (index != diagonal);
            const V too_large = b > above;
            lost_lanes |= (too_large | beyond_column) & counted;
            outside_lanes |= too_large & ~beyond_column & counted;
            const V kept = (b & ~too_large) | (infinity & too_large);
            const V replaced = fill ? add_finite_wide(to_zero, new_lower) : infinity;
            store_wide(row + j, (replaced & beyond_column) | (kept & ~beyond_column));
        };
    });
    *lost = any_wide(lost_lanes);
    *lost_outside = any_wide(outside_lanes);
}

// The same row when only whether a bound was lost outside the columns of
// clocks beyond is asked for, and the diagonal entry is no larger than
// `above` (so it never counts as lost).
template <typename V>
[[gnu::always_inline]] inline bool extrapolate_row_outside(dbm_bound_t* row, uint32_t n,
                                                           dbm_bound_t above, RowZero zero,
                                                           bool fill) {
    const V infinity = splat<V>(dbm_infinity);
    const V to_zero = splat<V>(row[0]);
    V outside_lanes{};
    for_each_group_read_first<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        const V b = load_wide<V>(row + j);
        const V beyond_column = load_wide<V>(zero.beyond_upper + j);
        const V new_lower = fill ? load_wide<V>(zero.new_lower + j) : infinity;
        return [&, b, beyond_column, new_lower, j]() __attribute__((always_inline)) {
            const V too_large = b > above;
            outside_lanes |= too_large & ~beyond_column & (b != infinity);
            const V replaced = fill ? add_finite_wide(to_zero, new_lower) : infinity;
            const V loosened = too_large | beyond_column;
            const V value = (replaced & beyond_column) | (infinity & ~beyond_column);
            store_wide(row + j, (b & ~loosened) | (value & loosened));
        };
    });
    return any_wide(outside_lanes);
}

// Every entry of a row set to one value.
template <typename V>
[[gnu::always_inline]] inline void fill_row(dbm_bound_t* row, uint32_t n, dbm_bound_t value) {
    const V lanes = splat<V>(value);
    for_each_group<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        store_wide(row + j, lanes);
    });
}

// The upper bounds that the fused pass adds to each row after the delay:
// bounds[c] for the `count` clocks c listed in `clocks`.
struct UpperBounds {
    bool delay;
    const dbm_bound_t* bounds;
    const uint32_t* clocks;
    uint32_t count;
};

// A shorter path from a row r to any clock q goes r -> i -> 0 -> q through
// one new upper bound (two of them make a cycle through 0 that is never
// negative), so row r improves exactly when its path to 0 does, by that path
// plus row 0. Its other entries need that only when the new path to 0 beats
// the one the closed input had: they were tight against that one. Row 0
// stays as it is under the delay and the bounds; when the rows read it, the
// extrapolation has loosened it only in the columns of clocks beyond their
// upper constant, whose entries it replaces in every row anyway.
template <typename V>
[[gnu::always_inline]] inline void delay_within_bounds(dbm_bound_t* row, const dbm_bound_t* dbm,
                                                       uint32_t n, const UpperBounds& upper) {
    const dbm_bound_t before = row[0];
    dbm_bound_t best = upper.delay ? dbm_infinity : before;
    for (uint32_t k = 0; k < upper.count; ++k) {
        const uint32_t q = upper.clocks[k];
        const dbm_bound_t entry = row[q];
        const dbm_bound_t sum = dbm_bound_add_finite(entry, upper.bounds[q]);
        best = entry != dbm_infinity && sum < best ? sum : best;
    }
    if (best < before) {
        if (n < LaneTraits<V>::width) {
            dbm_detail::relax_row(row, dbm, best, n);
        } else {
            dbm_detail::relax_row_wide<V>(row, dbm, best, n);
        }
    } else {
        row[0] = best;
    }
}

// The pass keeps five arrays of one word per clock.
constexpr uint32_t scratch_rows = 5;

constexpr uint32_t scratch_words(uint32_t n) {
    return scratch_rows * n;
}

// The diagonal lower/upper extrapolation on lanes of type V; with `upper`
// the delay and the upper bounds go first into each row that keeps bounds,
// before its entries are decided (the rows of clocks beyond their lower
// constant lose every bound whatever they would do to them). `scratch`
// holds scratch_words(n) words.
template <typename V>
[[gnu::always_inline]] inline void extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n,
                                                           const int32_t* lower,
                                                           const int32_t* upper,
                                                           const UpperBounds* bounds,
                                                           int32_t* scratch) {
    constexpr uint32_t width = LaneTraits<V>::width;
    if (n <= 1) return;
    // A copy the rows read without going back to memory the row writes
    // might alias.
    const bool fused = bounds != nullptr;
    const UpperBounds added = fused ? *bounds : UpperBounds{};
    // Every row is decided on row 0 as it stood before this call. A clock
    // beyond its upper constant loses every bound in its column but its new
    // lower bound.
    // Row 0 is read once, here, and then given its new lower bounds: the
    // other rows only need what this pass records about it.
    int32_t* const beyond_upper = scratch;
    dbm_bound_t* const new_lower = beyond_upper + n;
    int32_t* const beyond_lower = new_lower + n;
    if (n < width) {
        for (uint32_t j = 0; j < n; ++j) {
            const dbm_bound_t lower_bound = dbm[j];
            beyond_lower[j] = below_minus(lower_bound, lower[j]) ? -1 : 0;
            const bool beyond_j = below_minus(lower_bound, upper[j]);
            beyond_upper[j] = beyond_j ? -1 : 0;
            new_lower[j] = beyond_j ? beyond(upper[j]) : dbm_infinity;
            if (beyond_j && j != 0) dbm[j] = new_lower[j];
        }
    } else {
        // Every group of row 0 is decided on the input (a last group that
        // overlaps the one before is read before that one is written).
        const dbm_bound_t reference = dbm[0];
        for_each_group_read_first<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
            const V bound = load_wide<V>(dbm + j);
            const V low = load_wide<V>(lower + j);
            const V up = load_wide<V>(upper + j);
            return [=]() __attribute__((always_inline)) {
                const V constant = bound >> 1;
                const V below_lower = constant < -low;
                const V beyond_j = constant < -up;
                // beyond(upper[j]): (<= 0) for a negative constant, else (< -upper[j]).
                const V loosened = up < 0 ? splat<V>(dbm_le_zero) : -(up + up);
                const V lowered =
                    (loosened & beyond_j) | (splat<V>(dbm_infinity) & ~beyond_j);
                store_wide(beyond_lower + j, below_lower);
                store_wide(beyond_upper + j, beyond_j);
                store_wide(new_lower + j, lowered);
                store_wide(dbm + j, (lowered & beyond_j) | (bound & ~beyond_j));
            };
        });
        dbm[0] = reference;
    }
    const RowZero zero = {beyond_upper, new_lower};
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
    // The rows to close again, in increasing order: with `fill` those that
    // lost a bound outside the columns of clocks beyond, otherwise every row
    // that lost a bound; the row of a clock beyond its lower constant stays
    // without bounds and is not among them.
    uint32_t* const loosened = reinterpret_cast<uint32_t*>(beyond_lower + n);
    uint32_t loosened_count = 0;
    // Those of them that lost their bound to the reference clock.
    uint32_t* const unfilled = loosened + n;
    uint32_t unfilled_count = 0;
    // Whether an entry outside those columns was loosened at all.
    bool elsewhere = false;
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        const dbm_bound_t diagonal = row[i];
        if (beyond_lower[i] != 0) {
            if (n < width) {
                base_fill_words(row, n, dbm_infinity);
            } else {
                fill_row<V>(row, n, dbm_infinity);
            }
            row[i] = diagonal;
            continue;
        }
        if (fused) delay_within_bounds<V>(row, dbm, n, added);
        // The codes above (<= lower[i]) have a larger constant.
        const dbm_bound_t above = static_cast<dbm_bound_t>(
            std::clamp<int64_t>(2 * int64_t{lower[i]} + 1, INT32_MIN, INT32_MAX));
        const dbm_bound_t to_zero = row[0];
        const bool filled = fill && to_zero != dbm_infinity;
        bool lost_any = false;
        bool lost_outside = false;
        if (n < width) {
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
            lost_outside = extrapolate_row_outside<V>(row, n, above, zero, filled);
        } else {
            extrapolate_row<V>(row, n, i, above, zero, filled, &lost_any, &lost_outside);
        }
        // The diagonal keeps its (<= 0).
        row[i] = diagonal;
        elsewhere |= lost_outside;
        if (fill) {
            if (lost_outside) {
                loosened[loosened_count++] = i;
                if (filled && row[0] == dbm_infinity) unfilled[unfilled_count++] = i;
            }
        } else if (lost_any) {
            loosened[loosened_count++] = i;
        }
    }
    if (!elsewhere) return;
    for (uint32_t r = 0; r < unfilled_count; ++r) {
        const uint32_t i = unfilled[r];
        dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 1; j < n; ++j) {
            if (beyond_upper[j] != 0 && j != i) row[j] = dbm_infinity;
        }
    }
    dbm_close_rows(dbm, n, loosened, loosened_count, lower, upper);
}

// The same on eight lanes, for processors that have them.
__attribute__((target("avx2"), noinline)) void extrapolate_diagonal_lu_wide(
    dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper,
    const UpperBounds* bounds, int32_t* scratch) {
    // Only rows that fill eight lanes come here: the paths for shorter ones
    // need not be compiled in.
    if (n < LaneTraits<dbm_detail::Lanes8>::width) __builtin_unreachable();
    extrapolate_diagonal_lu<dbm_detail::Lanes8>(dbm, n, lower, upper, bounds, scratch);
}

void extrapolate_diagonal_lu_narrow(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                    const int32_t* upper, const UpperBounds* bounds,
                                    int32_t* scratch) {
    extrapolate_diagonal_lu<dbm_detail::Lanes>(dbm, n, lower, upper, bounds, scratch);
}

inline void extrapolate_diagonal_lu_on_lanes(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                             const int32_t* upper, const UpperBounds* bounds,
                                             int32_t* scratch) {
    if (n >= LaneTraits<dbm_detail::Lanes8>::width && dbm_detail::wide_lanes()) {
        extrapolate_diagonal_lu_wide(dbm, n, lower, upper, bounds, scratch);
    } else {
        extrapolate_diagonal_lu_narrow(dbm, n, lower, upper, bounds, scratch);
    }
}

}  // namespace

void dbm_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                 const int32_t* upper) {
    ScratchArray<int32_t, 256 * scratch_rows> scratch(scratch_words(n));
    extrapolate_diagonal_lu_on_lanes(dbm, n, lower, upper, nullptr, scratch.get());
}

bool dbm_delay_extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n, bool delay,
                                       const dbm_bound_t* bounds, const int32_t* lower,
                                       const int32_t* upper) {
    if (n <= 1) return true;
    // An upper bound never tightens a lower bound of a non-empty zone, so
    // each is checked against the zone alone. Few clocks have a bound at a
    // time, so the rows look only at those.
    // One block of scratch: the clocks with a bound after that of the pass.
    ScratchArray<int32_t, 256 * (scratch_rows + 1)> scratch(scratch_words(n) + n);
    uint32_t* const bounded = reinterpret_cast<uint32_t*>(scratch.get() + scratch_words(n));
    uint32_t count = 0;
    for (uint32_t c = 1; c < n; ++c) {
        if (bounds[c] == dbm_infinity) continue;
        if (dbm[c] <= dbm_bound_complement(bounds[c])) {
            dbm[0] = dbm_empty_mark;
            return false;
        }
        bounded[count++] = c;
    }
    const UpperBounds upper_bounds = {delay, bounds, bounded, count};
    extrapolate_diagonal_lu_on_lanes(dbm, n, lower, upper, &upper_bounds, scratch.get());
    return true;
}
