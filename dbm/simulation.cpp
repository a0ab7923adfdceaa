#include "dbm/simulation.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "dbm/encoded_layout.h"
#include "dbm/lane_choice.h"
#include "dbm/lanes.h"
#include "dbm/scratch.h"
#include "dbm/wide_lanes.h"

namespace {

using dbm_detail::any_lane;
using dbm_detail::Lanes;
using dbm_detail::load_lanes;

// What (< -L(y)) adds to a bound, or dbm_infinity for a clock without L(y)
// (never the y of a witness). The reference clock's L is 0.
dbm_bound_t lowerTerm(const int32_t* lower, uint32_t y) {
    if (y == 0) return dbm_lt_zero;
    return lower[y] < 0 ? dbm_infinity : dbm_lt(-lower[y]);
}

// The floor where no witness can be: below every bound, and below every sum
// of it and twice a constant.
constexpr dbm_bound_t kNoFloor = INT32_MIN;

// The magnitude to which the keys clamp each entry they sum.
constexpr int32_t kTermLimit = 1 << 16;

// Whether the pair of clocks (x, y), x != y, witnesses that z is not
// simulated by other, given that other[y][x] lies below z[y][x].
// Inlined everywhere: out of line it costs a call per stored entry
// compared, a few percent of a search.
[[gnu::always_inline]] inline bool witnessAt(const dbm_bound_t* z, dbm_bound_t otherEntry,
                                             uint32_t y, uint32_t x, const int32_t* lower,
                                             const int32_t* upper) {
    // U(0) = 0 and Z[0][0] = (<= 0): the reference clock may always be x.
    if (x != 0 && (upper[x] < 0 || z[x] < dbm_le(-upper[x]))) return false;
    const dbm_bound_t term = lowerTerm(lower, y);
    return term != dbm_infinity && dbm_bound_add_finite(otherEntry, term) < z[x];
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
    const bool inside = dbm_is_simulated_lu(a, b, n, lower, upper);
    const bool around = dbm_is_simulated_lu(b, a, n, lower, upper);
    if (inside) return around ? dbm_relation_equal : dbm_relation_subset;
    return around ? dbm_relation_superset : dbm_relation_different;
}

// Every function taking or giving eight lanes is inlined into code compiled
// for them, so no such value crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using dbm_detail::any_wide;
using dbm_detail::for_each_group;
using dbm_detail::lane_numbers;
using dbm_detail::LaneTraits;
using dbm_detail::load_wide;
using dbm_detail::splat;
using dbm_detail::store_wide;

template <typename V>
[[gnu::always_inline]] inline V min_wide(V a, V b) {
    return a < b ? a : b;
}

// For a finite Z'[y][x] = (~, c) and Z[0][x] = (~, d), the sum (< c - L(y))
// lies below Z[0][x] exactly when Z'[y][x] lies below Z[0][x] rounded up to
// a strict bound, (< d) or (< d + 1), plus (<= L(y)), which is 2 L(y) in
// the encoding. The terms of a zone are those rounded bounds of its clocks,
// kNoFloor for a clock that cannot be the x of a witness; Z[0][0] = (<= 0)
// gives (< 1).
template <typename V>
[[gnu::always_inline]] inline void floor_terms(const dbm_bound_t* z, uint32_t n,
                                               const int32_t* upper, dbm_bound_t* terms) {
    const V none = splat<V>(kNoFloor);
    for_each_group<V>(
        n, [&](uint32_t x) __attribute__((always_inline)) {
            const V bound = load_wide<V>(z + x);
            const V constant = load_wide<V>(upper + x);
            // dbm_le(-U(x)) where x has U(x), above every bound where not.
            const V has = constant >= splat<V>(0);
            const V kept = constant & has;
            const V threshold = ((splat<V>(1) - kept - kept) & has) | (splat<V>(INT32_MAX) & ~has);
            const V witness = bound >= threshold;
            store_wide(terms + x,
                       (((bound + splat<V>(1)) & splat<V>(~1)) & witness) | (none & ~witness));
        });
    terms[0] = dbm_lt(1);
}

// Row y of the floor: min(Z[y][x], terms[x] + 2 L(y)), given 2 L(y).
template <typename V>
[[gnu::always_inline]] inline void floor_row(const dbm_bound_t* row, const dbm_bound_t* terms,
                                             uint32_t n, int32_t twiceLower, dbm_bound_t* out) {
    const V add = splat<V>(twiceLower);
    for_each_group<V>(
        n, [&](uint32_t x) __attribute__((always_inline)) {
            store_wide(out + x, min_wide(load_wide<V>(row + x), load_wide<V>(terms + x) + add));
        });
}

// The floor on lanes, row 0 last: it holds the terms until the other rows
// are done. The diagonal needs nothing: there the floor is at most (<= 0),
// which every closed zone has.
template <typename V>
[[gnu::always_inline]] inline void floor_on_lanes(const dbm_bound_t* z, uint32_t n,
                                                  const int32_t* lower, const int32_t* upper,
                                                  dbm_bound_t* floor) {
    floor_terms<V>(z, n, upper, floor);
    for (uint32_t y = 1; y < n; ++y) {
        if (lower[y] < 0) {
            std::fill_n(floor + y * n, n, kNoFloor);
        } else {
            floor_row<V>(z + y * n, floor, n, 2 * lower[y], floor + y * n);
        }
    }
    floor_row<V>(z, floor, n, 0, floor);
}

// Whether every entry of other reaches the floor's, count >= 2 groups.
template <typename V>
[[gnu::always_inline]] inline bool reaches_on_lanes(const dbm_bound_t* other,
                                                    const dbm_bound_t* floor, uint32_t count,
                                                    uint32_t* hint) {
    constexpr uint32_t width = LaneTraits<V>::width;
    constexpr uint32_t step = 2 * width;
    auto below = [&](uint32_t k) __attribute__((always_inline)) {
        return (load_wide<V>(other + k) < load_wide<V>(floor + k)) |
               (load_wide<V>(other + k + width) < load_wide<V>(floor + k + width));
    };
    if (*hint <= count - step && any_wide(below(*hint))) return false;
    uint32_t k = 0;
    for (; k + step <= count; k += step) {
        if (any_wide(below(k))) {
            *hint = k;
            return false;
        }
    }
    // A last step that does not fill the lanes overlaps the one before.
    if (k < count && any_wide(below(count - step))) {
        *hint = count - step;
        return false;
    }
    return true;
}

// One bit per lane that is set (all ones): each lane keeps its own bit,
// and the lanes are joined as any_wide joins them. Four and eight lanes take
// the sign bits at once.
template <typename V>
[[gnu::always_inline]] inline uint32_t lane_bits(V mask) {
    const V own = mask & (splat<V>(1) << lane_numbers<V>());
    uint64_t words[sizeof(V) / 8];
    std::memcpy(words, &own, sizeof own);
    uint64_t all = 0;
    for (uint64_t w : words) all |= w;
    return static_cast<uint32_t>(all) | static_cast<uint32_t>(all >> 32);
}

typedef float Signs4 __attribute__((vector_size(16)));

template <>
[[gnu::always_inline]] inline uint32_t lane_bits(Lanes mask) {
    return static_cast<uint32_t>(__builtin_ia32_movmskps(reinterpret_cast<Signs4>(mask)));
}

template <>
[[gnu::always_inline]] inline uint32_t lane_bits(dbm_detail::Lanes8 mask) {
    Lanes halves[2];
    std::memcpy(halves, &mask, sizeof mask);
    return lane_bits(halves[0]) | (lane_bits(halves[1]) << 4);
}

// Whether some lane of a mask (each lane all ones or none) is set.
template <typename V>
[[gnu::always_inline]] inline bool any_set(V mask) {
    return any_wide(mask);
}

template <>
[[gnu::always_inline]] inline bool any_set(Lanes mask) {
    return lane_bits(mask) != 0;
}

template <>
[[gnu::always_inline]] inline bool any_set(dbm_detail::Lanes8 mask) {
    Lanes halves[2];
    std::memcpy(halves, &mask, sizeof mask);
    return lane_bits(halves[0] | halves[1]) != 0;
}

// Whether other simulates z: the entries are scanned against z `groups`
// groups of lanes at a time, and each entry of other below z's is tested as
// a witness on its own, the constants asked for at the first. Most zones
// compared hold the other or differ from it in few entries, the first most
// often a witness. count = n * n >= groups * width.
template <typename V, uint32_t groups>
[[gnu::always_inline]] inline bool simulated_lazy(const dbm_bound_t* z, const dbm_bound_t* other,
                                                  uint32_t n, dbm_lazy_lu_t* constants) {
    static_assert(groups * LaneTraits<V>::width <= 32);
    constexpr uint32_t width = LaneTraits<V>::width;
    constexpr uint32_t step = groups * width;
    const uint32_t count = n * n;
    // Whether the step of entries from at holds a witness.
    auto witnessIn = [&](uint32_t at) __attribute__((always_inline)) {
        V below[groups];
        V either = load_wide<V>(other + at) < load_wide<V>(z + at);
        below[0] = either;
        for (uint32_t g = 1; g < groups; ++g) {
            below[g] = load_wide<V>(other + at + g * width) < load_wide<V>(z + at + g * width);
            either |= below[g];
        }
        if (!any_set(either)) return false;
        if (constants->lower == nullptr) constants->bring(constants);
        uint32_t bits = 0;
        for (uint32_t g = 0; g < groups; ++g) bits |= lane_bits(below[g]) << (g * width);
        const uint32_t rowOfStep = at / n;
        const uint32_t columnOfStep = at - rowOfStep * n;
        do {
            const uint32_t lane = static_cast<uint32_t>(__builtin_ctz(bits));
            bits &= bits - 1;
            uint32_t y = rowOfStep;
            uint32_t x = columnOfStep + lane;
            while (x >= n) {
                x -= n;
                ++y;
            }
            if (witnessAt(z, other[at + lane], y, x, constants->lower, constants->upper)) {
                return true;
            }
        } while (bits != 0);
        return false;
    };
    uint32_t k = 0;
    for (; k + step <= count; k += step) {
        if (witnessIn(k)) return false;
    }
    // A last step that does not fill the lanes overlaps the one before.
    return k == count || !witnessIn(count - step);
}

using dbm_detail::Lanes8;

__attribute__((target("avx2"), noinline)) void floor_wide(const dbm_bound_t* z, uint32_t n,
                                                          const int32_t* lower,
                                                          const int32_t* upper,
                                                          dbm_bound_t* floor) {
    if (n < LaneTraits<Lanes8>::width) __builtin_unreachable();
    floor_on_lanes<Lanes8>(z, n, lower, upper, floor);
}

__attribute__((target("avx2"), noinline)) bool reaches_wide(const dbm_bound_t* other,
                                                            const dbm_bound_t* floor,
                                                            uint32_t count, uint32_t* hint) {
    return reaches_on_lanes<Lanes8>(other, floor, count, hint);
}

__attribute__((target("avx2"), noinline)) bool simulated_lazy_wide(const dbm_bound_t* z,
                                                                   const dbm_bound_t* other,
                                                                   uint32_t n,
                                                                   dbm_lazy_lu_t* constants) {
    // Four groups a step, where the zone fills them, test a branch less
    // per 32 entries.
    if (n * n >= 4 * LaneTraits<Lanes8>::width) {
        return simulated_lazy<Lanes8, 4>(z, other, n, constants);
    }
    return simulated_lazy<Lanes8, 2>(z, other, n, constants);
}

// These out of line, so that the choice between them saves no registers.
__attribute__((noinline)) bool simulated_lazy_narrow(const dbm_bound_t* z, const dbm_bound_t* other,
                                                     uint32_t n, dbm_lazy_lu_t* constants) {
    return simulated_lazy<Lanes, 2>(z, other, n, constants);
}

__attribute__((noinline)) bool simulated_lazy_scalar(const dbm_bound_t* z, const dbm_bound_t* other,
                                                     uint32_t n, dbm_lazy_lu_t* constants) {
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            const dbm_bound_t entry = other[y * n + x];
            if (entry >= z[y * n + x]) continue;
            if (constants->lower == nullptr) constants->bring(constants);
            if (witnessAt(z, entry, y, x, constants->lower, constants->upper)) return false;
        }
    }
    return true;
}

}  // namespace

void dbm_simulation_floor(const dbm_bound_t* z, uint32_t n, const int32_t* lower,
                          const int32_t* upper, dbm_bound_t* floor) {
    if (n >= LaneTraits<Lanes8>::width && dbm_detail::wide_lanes()) {
        floor_wide(z, n, lower, upper, floor);
    } else if (n >= LaneTraits<Lanes>::width) {
        floor_on_lanes<Lanes>(z, n, lower, upper, floor);
    } else if (n > 1) {
        floor_on_lanes<dbm_detail::Lanes2>(z, n, lower, upper, floor);
    } else if (n == 1) {
        floor[0] = z[0];
    }
}

bool dbm_reaches_floor(const dbm_bound_t* other, const dbm_bound_t* floor, uint32_t n,
                       uint32_t* hint) {
    const uint32_t count = n * n;
    if (count >= 2 * LaneTraits<Lanes8>::width && dbm_detail::wide_lanes()) {
        return reaches_wide(other, floor, count, hint);
    }
    if (count >= 2 * LaneTraits<Lanes>::width)
        return reaches_on_lanes<Lanes>(other, floor, count, hint);
    for (uint32_t k = 0; k < count; ++k) {
        if (other[k] < floor[k]) return false;
    }
    return true;
}

bool dbm_is_simulated_lazy(const dbm_bound_t* z, const dbm_bound_t* other, uint32_t n,
                           dbm_lazy_lu_t* constants) {
    // Two groups of eight lanes take n * n >= 16 entries, n >= 4; two of
    // four take n >= 3.
    if (dbm_detail::wide_lanes() && n >= 4) return simulated_lazy_wide(z, other, n, constants);
    if (n >= 3) return simulated_lazy_narrow(z, other, n, constants);
    return simulated_lazy_scalar(z, other, n, constants);
}

dbm_relation_t dbm_encoded_simulation(const dbm_bound_t* z, uint32_t n, dbm_lazy_lu_t* constants,
                                      const uint32_t* block) {
    const uint32_t header = block[0];
    if (header == 1 || n != (header & 0xffff) || dbm_detail::is_corrupt(header) ||
        !dbm_detail::is_minimal(header)) {
        return dbm_relation_undecided;
    }
    bool looser = false;
    const bool reached = dbm_detail::for_each_stored_constraint(
        block, [&](uint32_t y, uint32_t x, dbm_bound_t value) {
            if (value >= z[y * n + x]) return true;
            looser = true;
            if (constants->lower == nullptr) constants->bring(constants);
            return !witnessAt(z, value, y, x, constants->lower, constants->upper);
        });
    if (!reached) return dbm_relation_different;
    return looser ? dbm_relation_undecided : dbm_relation_subset;
}

dbm_relation_t dbm_encoded_simulated_by_row(const dbm_bound_t* z, uint32_t n,
                                            dbm_lazy_lu_t* constants, const uint32_t* block,
                                            const dbm_bound_t* row) {
    const uint32_t header = block[0];
    if (header == 1 || n != (header & 0xffff) || dbm_detail::is_corrupt(header) ||
        !dbm_detail::is_minimal(header)) {
        return dbm_relation_undecided;
    }
    const bool reached = dbm_detail::for_each_stored_constraint(
        block, [&](uint32_t y, uint32_t x, dbm_bound_t value) __attribute__((always_inline)) {
            const dbm_bound_t entry = z[y * n + x];
            if (entry >= value) return true;
            if (constants->lower == nullptr) constants->bring(constants);
            return !witnessAt(row, entry, y, x, constants->lower, constants->upper);
        });
    return reached ? dbm_relation_undecided : dbm_relation_different;
}

dbm_relation_t dbm_encoded_simulated_by(const dbm_bound_t* z, uint32_t n, dbm_lazy_lu_t* constants,
                                        const uint32_t* block, dbm_bound_t* row, bool* filled) {
    if (filled != nullptr) *filled = false;
    const uint32_t header = block[0];
    if (header == 1 || n != (header & 0xffff) || dbm_detail::is_corrupt(header) ||
        !dbm_detail::is_minimal(header)) {
        return dbm_relation_undecided;
    }
    // A witness lies where z is below a stored constraint, which is a bound
    // of the closed form; the test there needs row 0 of the closed form,
    // which a constraint stored in row 0 gives at once. The constraints are
    // gathered by the clock they start from for the rest of the row.
    const uint32_t count = dbm_detail::constraint_count(block);
    dbm_detail::ScratchArray<uint32_t, 64> first(n + 1);
    dbm_detail::ScratchArray<uint32_t, 512> targets(count);
    dbm_detail::ScratchArray<dbm_bound_t, 512> weights(count);
    dbm_detail::ScratchArray<uint32_t, 512> below(count);
    dbm_detail::ScratchArray<uint8_t, 64> known(n);
    for (uint32_t y = 0; y <= n; ++y) first[y] = 0;
    for (uint32_t x = 0; x < n; ++x) known[x] = 0;
    row[0] = dbm_le_zero;
    known[0] = 1;
    // Where row 0 is known already (its own constraints are read in order
    // before the rows after it), the test is made at once: a witness there
    // spares gathering the constraints and the shortest paths.
    uint32_t belowCount = 0;
    uint32_t e = 0;
    // Inlined in each of the walk's loops: out of line it costs a call per
    // stored constraint.
    const bool reached = dbm_detail::for_each_stored_constraint(
        block, [&](uint32_t y, uint32_t x, dbm_bound_t value) __attribute__((always_inline)) {
            ++first[y + 1];
            if (y == 0) {
                row[x] = value;
                known[x] = 1;
            }
            const dbm_bound_t entry = z[y * n + x];
            if (entry < value) {
                if (known[x] == 0) {
                    below[belowCount++] = e;
                } else {
                    if (constants->lower == nullptr) constants->bring(constants);
                    if (witnessAt(row, entry, y, x, constants->lower, constants->upper)) {
                        return false;
                    }
                }
            }
            ++e;
            return true;
        });
    if (!reached) return dbm_relation_different;
    if (belowCount == 0) return dbm_relation_undecided;
    for (uint32_t y = 0; y < n; ++y) first[y + 1] += first[y];
    dbm_detail::ScratchArray<uint32_t, 512> sources(count);
    {
        dbm_detail::ScratchArray<uint32_t, 64> filled(n);
        for (uint32_t y = 0; y < n; ++y) filled[y] = first[y];
        e = 0;
        dbm_detail::for_each_stored_constraint(block,
                                               [&](uint32_t y, uint32_t x, dbm_bound_t value) {
                                                   targets[filled[y]] = x;
                                                   weights[filled[y]] = value;
                                                   sources[e++] = filled[y]++;
                                                   return true;
                                               });
    }
    auto sourceOf = [&](uint32_t slot) {
        uint32_t y = 0;
        while (first[y + 1] <= slot) ++y;
        return y;
    };
    auto witness = [&](uint32_t slot) {
        if (constants->lower == nullptr) constants->bring(constants);
        const uint32_t y = sourceOf(slot);
        const uint32_t x = targets[slot];
        return witnessAt(row, z[y * n + x], y, x, constants->lower, constants->upper);
    };
    // First where row 0 is known.
    bool rest = false;
    for (uint32_t b = 0; b < belowCount; ++b) {
        const uint32_t slot = sources[below[b]];
        if (known[targets[slot]] == 0) {
            rest = true;
        } else if (witness(slot)) {
            return dbm_relation_different;
        }
    }
    if (!rest) return dbm_relation_undecided;
    // The rest of row 0: shortest paths from the reference clock over the
    // stored constraints, which close to it, and over x_0 - x <= 0, which
    // every zone has. A clock whose distance fell passes it on along its
    // constraints (a queue of clocks, each in it at most once).
    dbm_detail::ScratchArray<uint32_t, 64> queue(n);
    dbm_detail::ScratchArray<uint8_t, 64> queued(n);
    uint32_t waiting = 0;
    for (uint32_t x = 0; x < n; ++x) {
        if (known[x] == 0) row[x] = dbm_le_zero;
        queued[x] = first[x + 1] > first[x] ? 1 : 0;
        if (queued[x] != 0) queue[waiting++] = x;
    }
    // Without a cycle below (<= 0), which no zone has, a clock enters the
    // queue fewer than n times.
    uint32_t head = 0;
    uint64_t budget = static_cast<uint64_t>(n) * n + n;
    while (waiting > 0) {
        if (budget-- == 0) return dbm_relation_undecided;
        const uint32_t y = queue[head];
        head = head + 1 == n ? 0 : head + 1;
        --waiting;
        queued[y] = 0;
        const dbm_bound_t from = row[y];
        for (uint32_t slot = first[y]; slot < first[y + 1]; ++slot) {
            const uint32_t x = targets[slot];
            const dbm_bound_t through = dbm_bound_add(from, weights[slot]);
            if (through >= row[x]) continue;
            row[x] = through;
            if (queued[x] != 0 || first[x + 1] == first[x]) continue;
            queued[x] = 1;
            uint32_t tail = head + waiting;
            if (tail >= n) tail -= n;
            queue[tail] = x;
            ++waiting;
        }
    }
    if (filled != nullptr) *filled = true;
    for (uint32_t b = 0; b < belowCount; ++b) {
        const uint32_t slot = sources[below[b]];
        if (known[targets[slot]] == 0 && witness(slot)) return dbm_relation_different;
    }
    return dbm_relation_undecided;
}

namespace {

template <typename Keys>
Keys simulation_keys_in_runs(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                             const int32_t* upper) {
    constexpr uint32_t kRuns = std::size(Keys{}.key);
    // The keys sum the floor's entries (dbm_simulation_floor), each raised
    // to (< -U(x)), over the pairs (y, x) where y has L(y) and x has U(x):
    // the entries of other pairs are below every bound in every floor.
    // When Z is simulated by Z', the floor of Z' reaches that of Z in every
    // entry: Z' reaches it (that is the test), Z'[0][x] >= Z[0][x] wherever
    // x may be the x of a witness (the floor's row 0 is Z's there), so x
    // may be it in Z' too, and min(Z'[y][x], R(Z'[0][x]) + (<= L(y))) is
    // then at least min(F[y][x], R(Z[0][x]) + (<= L(y))) = F[y][x], R the
    // rounding up to a strict bound. Raising each entry to a constant and
    // summing keep that order.
    //
    // Where x may be the x of a witness, F[y][x] >= Z[0][x] >= (<= -U(x))
    // already (Z[y][x] >= Z[0][x] in a closed zone), so only the floors of
    // clocks that may not be one are raised. The entries are summed by
    // column, and the columns in eight runs of neighbouring clocks: the
    // zones that a discrete part holds side by side mostly differ in the
    // clocks of different processes (one zone lets one process's clocks
    // reach further, the next another's), and a process declares its
    // clocks together, so each key follows the clocks of a few processes
    // and the rises of one do not make up for the falls of another in a
    // sum.
    //
    // Per column x: whether x may be the x of a witness (all ones), R(Z[0][x])
    // there (Z[0][0] = (<= 0) gives (< 1)), and what the entries of a column
    // whose clock may not be one add: (< -U(x)), or nothing for a clock
    // without U(x). Each entry is clamped to +-kTermLimit (which keeps the
    // order), so that a column's sum fits 32 bits below kLaneRows rows.
    dbm_detail::ScratchArray<int32_t, 128> witness(n);
    dbm_detail::ScratchArray<dbm_bound_t, 128> terms(n);
    dbm_detail::ScratchArray<int32_t, 128> fixed(n);
    dbm_detail::ScratchArray<int32_t, 128> columns(n);
    auto clamp = [](int64_t b) {
        return static_cast<int32_t>(std::clamp<int64_t>(b, -kTermLimit, kTermLimit));
    };
    for (uint32_t x = 0; x < n; ++x) {
        const int32_t u = x == 0 ? 0 : upper[x];
        const bool may = u >= 0 && dbm[x] >= dbm_le(-u);
        witness[x] = may ? -1 : 0;
        terms[x] = may ? (dbm[x] + 1) & ~1 : 0;
        fixed[x] = u >= 0 && !may ? clamp(dbm_lt(-u)) : 0;
        columns[x] = 0;
    }
    auto entry = [&](const dbm_bound_t* row, uint32_t x, int32_t twiceLower) {
        return witness[x] != 0 ? clamp(std::min(row[x], terms[x] + twiceLower)) : fixed[x];
    };
    int64_t sums[kRuns] = {};
    auto run = [n](uint32_t x) { return static_cast<uint32_t>((uint64_t{x} * kRuns) / n); };
    constexpr uint32_t kLaneRows = 1u << 14;
    if (n < 4 || n >= kLaneRows) {
        for (uint32_t y = 0; y < n; ++y) {
            const int32_t l = y == 0 ? 0 : lower[y];
            if (l < 0) continue;
            for (uint32_t x = 0; x < n; ++x) {
                if (x != y) sums[run(x)] += entry(dbm + y * n, x, 2 * l);
            }
        }
    } else {
        const Lanes limit{kTermLimit, kTermLimit, kTermLimit, kTermLimit};
        for (uint32_t y = 0; y < n; ++y) {
            const int32_t l = y == 0 ? 0 : lower[y];
            if (l < 0) continue;
            const dbm_bound_t* row = dbm + y * n;
            const Lanes add{2 * l, 2 * l, 2 * l, 2 * l};
            const Lanes diagonal{static_cast<int32_t>(y), static_cast<int32_t>(y),
                                 static_cast<int32_t>(y), static_cast<int32_t>(y)};
            // The group of lanes from x, its lanes before `from` left out.
            auto group = [&](uint32_t x, int32_t from) {
                const Lanes bound = load_lanes(row + x);
                const Lanes reach = load_lanes(terms.get() + x) + add;
                Lanes v = bound < reach ? bound : reach;
                v = v > limit ? limit : v;
                v = v < -limit ? -limit : v;
                v = (v & load_lanes(witness.get() + x)) | load_lanes(fixed.get() + x);
                const Lanes at = Lanes{0, 1, 2, 3} + static_cast<int32_t>(x);
                v &= (at >= from) & (at != diagonal);
                dbm_detail::store_lanes(columns.get() + x, load_lanes(columns.get() + x) + v);
            };
            uint32_t x = 0;
            for (; x + 4 <= n; x += 4) group(x, 0);
            // A last group that does not fill the lanes overlaps the one
            // before, whose lanes it leaves out.
            if (x < n) group(n - 4, static_cast<int32_t>(x));
        }
        for (uint32_t x = 0; x < n; ++x) sums[run(x)] += columns[x];
    }
    auto saturate = [](int64_t sum) {
        return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    Keys keys;
    for (uint32_t k = 0; k < kRuns; ++k) keys.key[k] = saturate(sums[k]);
    return keys;
}

}  // namespace

dbm_simulation_keys_t dbm_simulation_keys(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                          const int32_t* upper) {
    return simulation_keys_in_runs<dbm_simulation_keys_t>(dbm, n, lower, upper);
}

dbm_simulation_fine_keys_t dbm_simulation_fine_keys(const dbm_bound_t* dbm, uint32_t n,
                                                    const int32_t* lower, const int32_t* upper) {
    return simulation_keys_in_runs<dbm_simulation_fine_keys_t>(dbm, n, lower, upper);
}
