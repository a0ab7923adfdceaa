#include "dbm/constrain.h"

#include <cstring>

#include "dbm/closure.h"
#include "dbm/relax_row.h"
#include "dbm/scratch.h"

bool dbm_constrain(dbm_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, dbm_bound_t bound) {
    dbm_bound_t& entry = dbm[i * n + j];
    if (entry <= bound) return true;
    entry = bound;
    if (dbm[j * n + i] <= dbm_bound_complement(bound)) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    dbm_close_pair(dbm, n, i, j);
    return true;
}

bool dbm_tighten(dbm_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, dbm_bound_t bound,
                 uint32_t* touched) {
    dbm_bound_t& entry = dbm[i * n + j];
    if (entry <= bound) return true;
    entry = bound;
    if (dbm[j * n + i] <= dbm_bound_complement(bound)) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    dbm_detail::mark_clock(touched, i);
    dbm_detail::mark_clock(touched, j);
    return true;
}

namespace {

// One changed entry is repaired by the quadratic pair closure, several by the
// closure through the clocks they touch.
template <typename IndexOf>
bool constrain_all(dbm_bound_t* dbm, uint32_t n, const dbm_constraint_t* constraints,
                   uint32_t count, IndexOf index_of) {
    if (count == 0) return true;
    const uint32_t words = dbm_detail::touched_words(n);
    dbm_detail::TouchedBits touched(words);
    std::memset(touched.get(), 0, words * sizeof(uint32_t));
    uint32_t changes = 0;
    uint32_t last_i = 0;
    uint32_t last_j = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t i = index_of(constraints[k].i);
        uint32_t j = index_of(constraints[k].j);
        dbm_bound_t bound = constraints[k].bound;
        dbm_bound_t& entry = dbm[i * n + j];
        if (bound >= entry) continue;
        entry = bound;
        if (dbm[j * n + i] <= dbm_bound_complement(bound)) {
            dbm[0] = dbm_empty_mark;
            return false;
        }
        ++changes;
        last_i = i;
        last_j = j;
        dbm_detail::mark_clock(touched.get(), i);
        dbm_detail::mark_clock(touched.get(), j);
    }
    if (changes == 0) return true;
    if (changes == 1) {
        dbm_close_pair(dbm, n, last_i, last_j);
        return true;
    }
    return dbm_close_touched(dbm, n, touched.get());
}

}  // namespace

bool dbm_constrain_many(dbm_bound_t* dbm, uint32_t n, const dbm_constraint_t* constraints,
                        uint32_t count) {
    return constrain_all(dbm, n, constraints, count, [](uint32_t k) { return k; });
}

bool dbm_constrain_indexed(dbm_bound_t* dbm, uint32_t n, const uint32_t* index,
                           const dbm_constraint_t* constraints, uint32_t count) {
    return constrain_all(dbm, n, constraints, count, [index](uint32_t k) { return index[k]; });
}

namespace {

// The upper bounds of dbm_constrain_upper_bounds. `before` holds column 0 as
// it was when the matrix was last closed (it may have been loosened since by
// a delay); null when it has not changed.
bool add_upper_bounds(dbm_bound_t* dbm, uint32_t n, const uint32_t* clocks,
                      const dbm_bound_t* bounds, uint32_t count, const dbm_bound_t* before) {
    // The bounds that tighten. An upper bound never tightens a lower bound of
    // a non-empty zone, so each is checked against the zone alone.
    dbm_detail::ScratchArray<uint32_t, 64> tighter(count);
    dbm_detail::ScratchArray<dbm_bound_t, 64> tighterBound(count);
    uint32_t kept = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = clocks[k];
        if (bounds[k] >= dbm[i * n]) continue;
        if (dbm[i] <= dbm_bound_complement(bounds[k])) {
            dbm[0] = dbm_empty_mark;
            return false;
        }
        tighter[kept] = i;
        tighterBound[kept++] = bounds[k];
    }
    if (kept == 0) return true;
    if (kept == 1 && before == nullptr) {
        dbm[tighter[0] * n] = tighterBound[0];
        dbm_close_pair(dbm, n, tighter[0], 0);
        return true;
    }
    // A shorter path from r to any clock q goes r -> i -> 0 -> q through one
    // new upper bound (0 -> i' -> 0 is a cycle, never negative), so row r
    // improves exactly when its path to 0 does, by that path plus row 0. Row 0
    // and the entries (r, i) read stay as they were. The other entries of a
    // row need that only when its path to 0 beats the one the closed matrix
    // had: they were tight against that one.
    const dbm_bound_t* row0 = dbm;
    for (uint32_t r = 1; r < n; ++r) {
        dbm_bound_t* row = dbm + r * n;
        dbm_bound_t best = row[0];
        for (uint32_t k = 0; k < kept; ++k) {
            const uint32_t i = tighter[k];
            if (i == r) {
                best = dbm_bound_min(best, tighterBound[k]);
            } else if (row[i] != dbm_infinity) {
                best = dbm_bound_min(best, dbm_bound_add_finite(row[i], tighterBound[k]));
            }
        }
        if (best >= row[0]) continue;
        if (before != nullptr && best >= before[r]) {
            row[0] = best;
        } else {
            dbm_detail::relax_row(row, row0, best, n);
        }
    }
    return true;
}

}  // namespace

bool dbm_constrain_upper_bounds(dbm_bound_t* dbm, uint32_t n, const uint32_t* clocks,
                                const dbm_bound_t* bounds, uint32_t count) {
    return add_upper_bounds(dbm, n, clocks, bounds, count, nullptr);
}

bool dbm_delay_within_upper_bounds(dbm_bound_t* dbm, uint32_t n, const uint32_t* clocks,
                                   const dbm_bound_t* bounds, uint32_t count) {
    dbm_detail::ScratchArray<dbm_bound_t, 256> before(n);
    for (uint32_t r = 1; r < n; ++r) {
        before[r] = dbm[r * n];
        dbm[r * n] = dbm_infinity;
    }
    return add_upper_bounds(dbm, n, clocks, bounds, count, before.get());
}

bool dbm_constrain_clock_equal(dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value) {
    dbm_bound_t& upper = dbm[x * n];
    dbm_bound_t& lower = dbm[x];
    const dbm_bound_t le_value = dbm_le(value);
    const dbm_bound_t le_minus_value = dbm_bound_complement(dbm_lt(value));  // (<= -value)
    bool changed = false;
    if (upper > le_value) {
        upper = le_value;
        changed = true;
        if (lower <= dbm_bound_complement(le_value)) {
            dbm[0] = dbm_empty_mark;
            dbm[x * n + x] = dbm_empty_mark;
            return false;
        }
    }
    if (lower > le_minus_value) {
        lower = le_minus_value;
        changed = true;
        if (upper <= dbm_bound_complement(le_minus_value)) {
            dbm[0] = dbm_empty_mark;
            dbm[x * n + x] = dbm_empty_mark;
            return false;
        }
    }
    if (!changed) return true;
    return dbm_close_clock(dbm, n, 0) && dbm_close_clock(dbm, n, x);
}
