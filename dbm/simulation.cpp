#include "dbm/simulation.h"


#include <algorithm>
#include <climits>

#include "dbm/encoded_layout.h"
#include "dbm/lanes.h"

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

namespace {

// Below every sum of a finite bound and a lower term: a clock that cannot be
// the x of a witness fails the last test whatever the row.
constexpr dbm_bound_t kNoWitness = INT32_MIN;

// Whether row y of `other` shows, with some x, that the zone whose row y
// is `row` is not simulated by it; `lowers` as maskedLowers gives them.
// The diagonal entries, (<= 0) in both closed zones, never witness.
bool rowWitnesses(const dbm_bound_t* row, const dbm_bound_t* other, const dbm_bound_t* lowers,
                  uint32_t n, dbm_bound_t term) {
    using dbm_detail::Lanes;
    const Lanes terms = {term, term, term, term};
    Lanes found = {0, 0, 0, 0};
    uint32_t x = 0;
    // An unbounded entry of `other` is never below the row's; the sum it
    // gives is masked off.
    for (; x + 8 <= n; x += 8) {
        const Lanes bound = dbm_detail::load_lanes(other + x);
        const Lanes next = dbm_detail::load_lanes(other + x + 4);
        found |= (bound < dbm_detail::load_lanes(row + x)) &
                 (dbm_detail::add_finite_lanes(bound, terms) < dbm_detail::load_lanes(lowers + x));
        found |= (next < dbm_detail::load_lanes(row + x + 4)) &
                 (dbm_detail::add_finite_lanes(next, terms) <
                  dbm_detail::load_lanes(lowers + x + 4));
        if (dbm_detail::any_lane(found)) return true;
    }
    for (; x + 4 <= n; x += 4) {
        const Lanes bound = dbm_detail::load_lanes(other + x);
        found |= (bound < dbm_detail::load_lanes(row + x)) &
                 (dbm_detail::add_finite_lanes(bound, terms) < dbm_detail::load_lanes(lowers + x));
    }
    if (dbm_detail::any_lane(found)) return true;
    for (; x < n; ++x) {
        const dbm_bound_t bound = other[x];
        if (bound < row[x] && dbm_bound_add_finite(bound, term) < lowers[x]) return true;
    }
    return false;
}

// Dimensions whose prepared rows fit on the stack in dbm_relation_lu;
// larger ones take dbm_is_simulated_lu both ways.
constexpr uint32_t kStackDimension = 256;

// Z[0][x] where it reaches its threshold, kNoWitness elsewhere.
void maskedLowers(const dbm_bound_t* z, const dbm_bound_t* thresholds, uint32_t n,
                  dbm_bound_t* out) {
    using dbm_detail::Lanes;
    const Lanes none = {kNoWitness, kNoWitness, kNoWitness, kNoWitness};
    uint32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const Lanes lowest = dbm_detail::load_lanes(z + x);
        const Lanes passes = lowest >= dbm_detail::load_lanes(thresholds + x);
        dbm_detail::store_lanes(out + x, (lowest & passes) | (none & ~passes));
    }
    for (; x < n; ++x) out[x] = z[x] >= thresholds[x] ? z[x] : kNoWitness;
}

}  // namespace

bool dbm_encoded_refutes_lu(const dbm_bound_t* dbm, uint32_t n, const uint32_t* block,
                            const int32_t* lower, const int32_t* upper) {
    const uint32_t header = block[0];
    if (header == 1 || n != (header & 0xffff) || dbm_detail::is_corrupt(header) ||
        !dbm_detail::is_minimal(header)) {
        return false;
    }
    bool found = false;
    dbm_detail::for_each_stored_constraint(block, [&](uint32_t y, uint32_t x, dbm_bound_t value) {
        if (!(value < dbm[y * n + x])) return true;
        const dbm_bound_t term = lowerTerm(lower, y);
        if (term == dbm_infinity) return true;
        const dbm_bound_t lowest = dbm[x];
        if (x != 0 && (upper[x] < 0 || lowest < dbm_le(-upper[x]))) return true;
        found = dbm_bound_add_finite(value, term) < lowest;
        return !found;
    });
    return found;
}

void dbm_lu_prepare(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper,
                    dbm_bound_t* lowers, dbm_bound_t* terms, dbm_bound_t* thresholds) {
    // Z[0][0] = (<= 0) passes its threshold (<= 0); a clock without U(x)
    // passes none.
    thresholds[0] = dbm_le_zero;
    terms[0] = dbm_lt_zero;
    for (uint32_t c = 1; c < n; ++c) {
        thresholds[c] = upper[c] >= 0 ? dbm_le(-upper[c]) : INT32_MAX;
        terms[c] = lower[c] >= 0 ? dbm_lt(-lower[c]) : dbm_infinity;
    }
    maskedLowers(dbm, thresholds, n, lowers);
}

bool dbm_is_simulated_lu_prepared(const dbm_bound_t* z, const dbm_bound_t* lowers,
                                  const dbm_bound_t* terms, const dbm_bound_t* other, uint32_t n,
                                  uint32_t* row) {
    auto witnesses = [&](uint32_t y) {
        return terms[y] != dbm_infinity &&
               rowWitnesses(z + y * n, other + y * n, lowers, n, terms[y]);
    };
    if (*row < n && witnesses(*row)) return false;
    for (uint32_t y = 0; y < n; ++y) {
        if (y != *row && witnesses(y)) {
            *row = y;
            return false;
        }
    }
    return true;
}

dbm_relation_t dbm_relation_lu_prepared(const dbm_bound_t* a, const dbm_bound_t* aLowers,
                                        const dbm_bound_t* terms, const dbm_bound_t* thresholds,
                                        const dbm_bound_t* b, uint32_t n, dbm_bound_t* bLowers,
                                        uint32_t* rows) {
    maskedLowers(b, thresholds, n, bLowers);
    auto againstA = [&](uint32_t y) {
        return terms[y] != dbm_infinity &&
               rowWitnesses(a + y * n, b + y * n, aLowers, n, terms[y]);
    };
    auto againstB = [&](uint32_t y) {
        return terms[y] != dbm_infinity &&
               rowWitnesses(b + y * n, a + y * n, bLowers, n, terms[y]);
    };
    // The rows where the last witnesses were found first: zones compared
    // one after another tend to differ where those did.
    bool inside = rows[0] >= n || !againstA(rows[0]);
    bool around = rows[1] >= n || !againstB(rows[1]);
    for (uint32_t y = 0; y < n && (inside || around); ++y) {
        if (inside && y != rows[0] && againstA(y)) {
            inside = false;
            rows[0] = y;
        }
        if (around && y != rows[1] && againstB(y)) {
            around = false;
            rows[1] = y;
        }
    }
    if (inside) return around ? dbm_relation_equal : dbm_relation_subset;
    return around ? dbm_relation_superset : dbm_relation_different;
}

dbm_relation_t dbm_relation_lu(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n,
                               const int32_t* lower, const int32_t* upper) {
    if (n > kStackDimension) {
        const bool inside = dbm_is_simulated_lu(a, b, n, lower, upper);
        const bool around = dbm_is_simulated_lu(b, a, n, lower, upper);
        if (inside) return around ? dbm_relation_equal : dbm_relation_subset;
        return around ? dbm_relation_superset : dbm_relation_different;
    }
    dbm_bound_t lowers[kStackDimension];
    dbm_bound_t terms[kStackDimension];
    dbm_bound_t thresholds[kStackDimension];
    dbm_bound_t bLowers[kStackDimension];
    dbm_lu_prepare(a, n, lower, upper, lowers, terms, thresholds);
    uint32_t rows[2] = {0, 0};
    return dbm_relation_lu_prepared(a, lowers, terms, thresholds, b, n, bLowers, rows);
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
