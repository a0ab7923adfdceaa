#include "dbm/extrapolation.h"

#include <algorithm>
#include <climits>
#include <cstring>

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

// A bound the extrapolation loosened, by its place in the matrix, with the
// value it had.
struct Loosened {
    uint32_t at;
    dbm_bound_t was;
};

// Up to this many loosened bounds are checked for implied_again.
constexpr uint32_t kFewLoosened = 8;

// Whether each loosened bound comes back, in the loosened matrix, as the sum
// of two bounds through a clock that the closure of extrapolate_lu pivots on.
// The closure then gives each its old value back, as no path can be shorter
// in a closed input, and leaves every other bound as it was: the input
// itself is the extrapolation's result. A zone whose bound beyond a constant
// follows from bounds within the constants (x <= c + 1 from y - x <= c and
// x <= 1 with c the constant) is then kept without a closure.
bool implied_again(const dbm_bound_t* dbm, uint32_t n, const Loosened* loosened, uint32_t count,
                   const int32_t* lower, const int32_t* upper) {
    for (uint32_t l = 0; l < count; ++l) {
        const uint32_t i = loosened[l].at / n;
        const uint32_t j = loosened[l].at % n;
        bool implied = false;
        for (uint32_t k = 0; k < n && !implied; ++k) {
            if (k == i || k == j) continue;
            if (lower[k] == dbm_no_max_constant && upper[k] == dbm_no_max_constant) continue;
            const dbm_bound_t ik = dbm[i * n + k];
            const dbm_bound_t kj = dbm[k * n + j];
            implied = ik != dbm_infinity && kj != dbm_infinity &&
                      dbm_bound_add_finite(ik, kj) <= loosened[l].was;
        }
        if (!implied) return false;
    }
    return true;
}

// The maximal-constant extrapolation is this with lower == upper.
void extrapolate_lu(dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper) {
    bool changed = false;
    // The bounds loosened for the closure to repair, while they are few and
    // no other bound changed.
    Loosened loosened[kFewLoosened];
    uint32_t count = 0;
    bool few = true;
    auto loosen = [&](uint32_t at, dbm_bound_t bound) {
        changed = true;
        if (count == kFewLoosened) {
            few = false;
        } else {
            loosened[count++] = {at, dbm[at]};
        }
        dbm[at] = bound;
    };
    for (uint32_t i = 1; i < n; ++i) {
        if (below_minus(dbm[i], upper[i])) {
            if (dbm_has_max_constant(upper[i])) {
                loosen(i, beyond(upper[i]));
            } else {
                few = few && dbm[i] == beyond(upper[i]);
                dbm[i] = beyond(upper[i]);
            }
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            if (!dbm_has_max_constant(upper[j])) {
                // A clock compared with nothing keeps only x_j >= 0.
                few = few && row[j] == row[0];
                row[j] = row[0];
                continue;
            }
            dbm_bound_t b = row[j];
            if (b != dbm_infinity && dbm_bound_constant(b) > lower[i]) {
                if (dbm_has_max_constant(lower[i])) {
                    loosen(i * n + j, dbm_infinity);
                } else {
                    few = false;
                    row[j] = dbm_infinity;
                }
            } else if (below_minus(b, upper[j])) {
                loosen(i * n + j, dbm_lt(-upper[j]));
            }
        }
    }
    if (!changed) return;
    if (few && implied_again(dbm, n, loosened, count, lower, upper)) {
        for (uint32_t l = 0; l < count; ++l) dbm[loosened[l].at] = loosened[l].was;
        return;
    }
    dbm_close_bounded_clocks(dbm, n, lower, upper);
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

// The diagonal lower/upper extrapolation is written once on lanes of any
// width and inlined into versions for two, four and eight lanes; no
// eight-lane value crosses a call (the warning about passing them comes at
// the end of the file).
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

// What every row is decided on: row 0 as it stood before the call. Per
// column, -1 for a clock beyond its lower (beyond_lower) or upper
// (beyond_upper) constant, else 0, and the new lower bound of a clock beyond
// its upper constant (new_lower; dbm_infinity for the others).
struct Columns {
    int32_t* beyond_lower;
    int32_t* beyond_upper;
    dbm_bound_t* new_lower;
};

// Decides every column on row 0 and gives the clocks beyond their upper
// constant their new lower bound, beyond(upper[j]); the entry of the
// reference clock stays. Each group is decided on the input (a last group
// that overlaps the one before is read before that one is written).
template <typename V>
[[gnu::always_inline]] inline void decide_columns(dbm_bound_t* dbm, uint32_t n,
                                                  const int32_t* lower, const int32_t* upper,
                                                  const Columns& columns) {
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
            const V lowered = loosened & beyond_j;
            store_wide(columns.beyond_lower + j, below_lower);
            store_wide(columns.beyond_upper + j, beyond_j);
            store_wide(columns.new_lower + j, lowered | (splat<V>(dbm_infinity) & ~beyond_j));
            store_wide(dbm + j, lowered | (bound & ~beyond_j));
        };
    });
    dbm[0] = reference;
}

// The row of a clock beyond its lower constant keeps no bound but its
// diagonal.
template <typename V>
[[gnu::always_inline]] inline void clear_row(dbm_bound_t* row, uint32_t n, uint32_t i) {
    const dbm_bound_t diagonal = row[i];
    const V infinity = splat<V>(dbm_infinity);
    for_each_group<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        store_wide(row + j, infinity);
    });
    row[i] = diagonal;
}

// The codes above (<= lower) have a larger constant: a row's entries above
// this lose their bound.
inline dbm_bound_t above_lower(int32_t lower) {
    return static_cast<dbm_bound_t>(
        std::clamp<int64_t>(2 * int64_t{lower} + 1, INT32_MIN, INT32_MAX));
}

// Which finite entries of a row lost their bound, the diagonal left out:
// any of them, and any outside the columns of clocks beyond their upper
// constant.
struct Lost {
    bool any;
    bool outside;
};

// A row when the reference clock has no constant (or is beyond it
// itself): entries above the row's lower constant lose their bound, and so
// do the columns of clocks beyond their upper constant. The diagonal is
// left for the caller to restore.
template <typename V>
[[gnu::always_inline]] inline Lost loosen_row(dbm_bound_t* row, uint32_t n, uint32_t i,
                                              dbm_bound_t above, const int32_t* beyond_upper) {
    const V infinity = splat<V>(dbm_infinity);
    const V diagonal = splat<V>(static_cast<int32_t>(i));
    V lost_lanes{};
    V outside_lanes{};
    for_each_group_read_first<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        const V b = load_wide<V>(row + j);
        const V beyond_column = load_wide<V>(beyond_upper + j);
        return [&, b, beyond_column, j]() __attribute__((always_inline)) {
            const V index = lane_numbers<V>() + static_cast<int32_t>(j);
            const V counted = (b != infinity) & (index != diagonal);
            const V too_large = b > above;
            const V loosened = too_large | beyond_column;
            lost_lanes |= loosened & counted;
            outside_lanes |= too_large & ~beyond_column & counted;
            store_wide(row + j, (b & ~loosened) | (infinity & loosened));
        };
    });
    return {any_wide(lost_lanes), any_wide(outside_lanes)};
}

// A row when the reference clock has a constant: the closure goes through
// it, so an entry in the column of a clock beyond its upper constant gets
// back the path through the reference clock, the row's bound to it
// (`Filled`: the row keeps one) followed by the new lower bound, and other
// entries above the row's lower constant lose their bound. Whether one of
// those did. The diagonal of a row that reaches here is (<= 0) and the
// row's lower constant at least 0 (its clock has no positive lower bound,
// or it would be beyond that constant), so the diagonal never counts as
// lost; the caller restores it.
template <typename V, bool Filled>
[[gnu::always_inline]] inline bool loosen_row_through_reference(dbm_bound_t* row, uint32_t n,
                                                                dbm_bound_t above,
                                                                const Columns& columns) {
    const V infinity = splat<V>(dbm_infinity);
    const V to_zero = splat<V>(row[0]);
    V outside_lanes{};
    for_each_group_read_first<V>(n, [&](uint32_t j) __attribute__((always_inline)) {
        const V b = load_wide<V>(row + j);
        const V beyond_column = load_wide<V>(columns.beyond_upper + j);
        const V new_lower = Filled ? load_wide<V>(columns.new_lower + j) : infinity;
        return [&, b, beyond_column, new_lower, j]() __attribute__((always_inline)) {
            const V too_large = b > above;
            outside_lanes |= too_large & ~beyond_column & (b != infinity);
            const V through_reference = Filled ? add_finite_wide(to_zero, new_lower) : infinity;
            const V kept = (b & ~too_large) | (infinity & too_large);
            store_wide(row + j, (through_reference & beyond_column) | (kept & ~beyond_column));
        };
    });
    return any_wide(outside_lanes);
}

// The upper bounds that the fused pass adds to each row after the delay:
// bounds[c] for the `count` clocks c listed in `clocks`.
struct UpperBounds {
    bool delay;
    const dbm_bound_t* bounds;
    const uint32_t* clocks;
    uint32_t count;
};

// The delay and the upper bounds worked into one row that keeps its
// bounds, before its entries are decided (the rows of clocks beyond their
// lower constant lose every bound whatever they would do to them).
//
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
        dbm_detail::relax_row_wide<V>(row, dbm, best, n);
    } else {
        row[0] = best;
    }
}

// The rows of the matrix when the reference clock has no constant, with
// the delay and the upper bounds first where `upper` gives them. Lists the
// rows that lost a bound in `loosened`; true when some row lost one outside
// the columns of clocks beyond their upper constant (only then does a row
// need closing again: nothing leads into those columns any more).
template <typename V>
[[gnu::always_inline]] inline bool extrapolate_rows(dbm_bound_t* dbm, uint32_t n,
                                                    const int32_t* lower, const Columns& columns,
                                                    const UpperBounds* upper, uint32_t* loosened,
                                                    uint32_t& loosened_count) {
    // A copy the rows read without going back to memory the row writes
    // might alias.
    const UpperBounds added = upper != nullptr ? *upper : UpperBounds{};
    bool elsewhere = false;
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        if (columns.beyond_lower[i] != 0) {
            clear_row<V>(row, n, i);
            continue;
        }
        const dbm_bound_t diagonal = row[i];
        if (upper != nullptr) delay_within_bounds<V>(row, dbm, n, added);
        const Lost lost = loosen_row<V>(row, n, i, above_lower(lower[i]), columns.beyond_upper);
        row[i] = diagonal;
        elsewhere |= lost.outside;
        if (lost.any) loosened[loosened_count++] = i;
    }
    return elsewhere;
}

// The rows of the matrix when the reference clock has a constant, with the
// delay and the upper bounds first where `upper` gives them. The values
// written through the reference clock are paths of the loosened matrix
// wherever the row keeps its bound to the reference clock, and no path is
// shorter (every path is at least as long as in the closed input, where
// that bound was tight), so those columns need no closure. Lists the rows
// that lost a bound outside them in `loosened`, and those of them that
// lost their bound to the reference clock as well in `unfilled`: their
// values through it are no paths any more.
template <typename V>
[[gnu::always_inline]] inline void extrapolate_rows_through_reference(
    dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const Columns& columns,
    const UpperBounds* upper, uint32_t* loosened, uint32_t& loosened_count, uint32_t* unfilled,
    uint32_t& unfilled_count) {
    const UpperBounds added = upper != nullptr ? *upper : UpperBounds{};
    for (uint32_t i = 1; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        if (columns.beyond_lower[i] != 0) {
            clear_row<V>(row, n, i);
            continue;
        }
        const dbm_bound_t diagonal = row[i];
        if (upper != nullptr) delay_within_bounds<V>(row, dbm, n, added);
        const dbm_bound_t above = above_lower(lower[i]);
        const bool filled = row[0] != dbm_infinity;
        const bool lost = filled ? loosen_row_through_reference<V, true>(row, n, above, columns)
                                 : loosen_row_through_reference<V, false>(row, n, above, columns);
        row[i] = diagonal;
        if (!lost) continue;
        loosened[loosened_count++] = i;
        if (filled && row[0] == dbm_infinity) unfilled[unfilled_count++] = i;
    }
}

// The rows that lost their bound to the reference clock give back the
// values written through it, before they are closed again.
void unfill_rows(dbm_bound_t* dbm, uint32_t n, const int32_t* beyond_upper, const uint32_t* rows,
                 uint32_t count) {
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t i = rows[r];
        dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 1; j < n; ++j) {
            if (beyond_upper[j] != 0 && j != i) row[j] = dbm_infinity;
        }
    }
}

// The pass keeps five arrays of one word per clock.
constexpr uint32_t scratch_rows = 5;

constexpr uint32_t scratch_words(uint32_t n) {
    return scratch_rows * n;
}

// The diagonal lower/upper extrapolation on lanes of type V, for n > 1 and
// at least as many clocks as V has lanes; with `upper` the delay and the
// upper bounds go first into each row that keeps bounds. `scratch` holds
// scratch_words(n) words. Row 0 is read once, then given its new lower
// bounds: the other rows only need what was decided on it.
template <typename V>
[[gnu::always_inline]] inline void extrapolate_diagonal_lu(dbm_bound_t* dbm, uint32_t n,
                                                           const int32_t* lower,
                                                           const int32_t* upper,
                                                           const UpperBounds* bounds,
                                                           int32_t* scratch) {
    const Columns columns = {scratch, scratch + n, scratch + 2 * n};
    decide_columns<V>(dbm, n, lower, upper, columns);
    // The rows to close again, in increasing order; the row of a clock
    // beyond its lower constant stays without bounds and is not among them.
    auto* const loosened = reinterpret_cast<uint32_t*>(scratch + 3 * n);
    uint32_t loosened_count = 0;
    // With a constant on the reference clock the closure goes through it (a
    // reference clock beyond its own constant has no path to give).
    const bool through_reference =
        columns.beyond_upper[0] == 0 &&
        (dbm_has_max_constant(lower[0]) || dbm_has_max_constant(upper[0]));
    if (through_reference) {
        uint32_t* const unfilled = loosened + n;
        uint32_t unfilled_count = 0;
        extrapolate_rows_through_reference<V>(dbm, n, lower, columns, bounds, loosened,
                                              loosened_count, unfilled, unfilled_count);
        if (loosened_count == 0) return;
        unfill_rows(dbm, n, columns.beyond_upper, unfilled, unfilled_count);
    } else if (!extrapolate_rows<V>(dbm, n, lower, columns, bounds, loosened, loosened_count)) {
        return;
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
    if (n < LaneTraits<dbm_detail::Lanes>::width) __builtin_unreachable();
    extrapolate_diagonal_lu<dbm_detail::Lanes>(dbm, n, lower, upper, bounds, scratch);
}

// Rows of two and three entries, two at a time.
void extrapolate_diagonal_lu_short(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                   const int32_t* upper, const UpperBounds* bounds,
                                   int32_t* scratch) {
    if (n >= LaneTraits<dbm_detail::Lanes>::width) __builtin_unreachable();
    extrapolate_diagonal_lu<dbm_detail::Lanes2>(dbm, n, lower, upper, bounds, scratch);
}

inline void extrapolate_diagonal_lu_on_lanes(dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                             const int32_t* upper, const UpperBounds* bounds,
                                             int32_t* scratch) {
    if (n >= LaneTraits<dbm_detail::Lanes8>::width && dbm_detail::wide_lanes()) {
        extrapolate_diagonal_lu_wide(dbm, n, lower, upper, bounds, scratch);
    } else if (n >= LaneTraits<dbm_detail::Lanes>::width) {
        extrapolate_diagonal_lu_narrow(dbm, n, lower, upper, bounds, scratch);
    } else if (n > 1) {
        extrapolate_diagonal_lu_short(dbm, n, lower, upper, bounds, scratch);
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
