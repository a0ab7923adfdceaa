#ifndef TESSEL_DBM_SIMULATION_H
#define TESSEL_DBM_SIMULATION_H

// Simulation of zones under lower and upper clock constants (the aLU
// relation of Herbreteau, Srivathsan and Walukiewicz, "Better abstractions
// for timed automata", LICS 2012): Z is simulated by Z' when every valuation
// of Z is simulated by one of Z', so that Z' reaches every location that Z
// reaches when the constants are those of the guards and invariants ahead.
// It holds whenever Z lies inside Z', and often where it does not.
//
// On closed, non-empty matrices where Z[i][j] bounds x_i - x_j: Z is not
// simulated by Z' exactly when some pair of clocks x != y (either may be the
// reference clock 0) witnesses it:
//   Z[0][x] >= (<= -U(x)),  Z'[y][x] < Z[y][x],  Z'[y][x] + (< -L(y)) < Z[0][x].
// The reference clock has L(0) = U(0) = 0 whatever the arrays say; a
// negative constant means the clock has none: a clock without U(x) is never
// the x of a witness, one without L(y) never the y. O(n^2), no closure.
//
// The last two conditions say that Z'[y][x] lies below both Z[y][x] and a
// bound that Z[0][x] and L(y) give, so the test is one of entries: Z is
// simulated by Z' exactly when no entry of Z' lies below the same entry of
// Z's floor, the matrix of the least bounds its simulators may have
// (dbm_simulation_floor). A zone compared with many has its floor worked
// out once, and each comparison then costs what an inclusion test costs; a
// zone compared once or twice is tested where the zones differ, entry by
// entry.

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/encoded_relation.h"
#include "dbm/lanes.h"
#include "dbm/relation.h"

// Whether z is simulated by other (both closed, of dimension n).
bool dbm_is_simulated_lu(const dbm_bound_t* z, const dbm_bound_t* other, uint32_t n,
                         const int32_t* lower, const int32_t* upper);

// The relation of a to b under simulation, in the terms of dbm_relation:
// subset when a is simulated by b but not b by a, superset the other way
// round, equal both ways, different neither.
dbm_relation_t dbm_relation_lu(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n,
                               const int32_t* lower, const int32_t* upper);

// Writes the floor of the closed zone z to floor (n * n entries): entry
// (y, x) is min(Z[y][x], Z[0][x] rounded up to a strict bound + (<= L(y)))
// where x may be the x of a witness and y its y, and below every bound
// (INT32_MIN) elsewhere.
void dbm_simulation_floor(const dbm_bound_t* z, uint32_t n, const int32_t* lower,
                          const int32_t* upper, dbm_bound_t* floor);

// Whether the closed zone other reaches the floor in every entry, that is
// simulates the zone of that floor. *hint is the offset of a group of
// entries to look at first (any value is valid) and is set to where an
// entry below the floor was found: zones compared one after another tend to
// differ where the last ones did.
bool dbm_reaches_floor(const dbm_bound_t* other, const dbm_bound_t* floor, uint32_t n,
                       uint32_t* hint);

// Lower and upper constants that a test asks for only where it needs them:
// while lower is null, bring(this) sets both.
struct dbm_lazy_lu_t {
    const int32_t* lower;
    const int32_t* upper;
    void (*bring)(dbm_lazy_lu_t* constants);
};

// Whether other simulates z, as dbm_is_simulated_lu tells, for a zone
// compared once or twice: only the entries of other below z's are tested
// as witnesses, and the constants are asked for only when there is one (not
// when z lies inside other).
bool dbm_is_simulated_lazy(const dbm_bound_t* z, const dbm_bound_t* other, uint32_t n,
                           dbm_lazy_lu_t* constants);

// What the constraints stored in a minimal block (dbm/encoded_dbm.h), each
// a bound of its zone's closed form, show without decoding it of whether
// that zone simulates the closed zone z under these constants:
// dbm_relation_subset when z satisfies them all (z lies inside, and the
// constants are not asked for), dbm_relation_different when one is a
// witness against z, dbm_relation_undecided otherwise, and for a full copy
// or another dimension.
dbm_relation_t dbm_encoded_simulation(const dbm_bound_t* z, uint32_t n, dbm_lazy_lu_t* constants,
                                      const uint32_t* block);

// Whether the closed zone z simulates the zone of a minimal block, as far
// as the block's stored constraints show without decoding it (row 0 of its
// closed form is worked out from them where needed, in row, room for n
// entries):
// dbm_relation_different when one of them is a witness against the block's
// zone, dbm_relation_undecided otherwise, and for a full copy or another
// dimension. The constants are asked for only where z lies below a stored
// constraint. filled (unless null) tells whether row was left holding the
// whole of row 0, for dbm_encoded_simulated_by_row to take again.
dbm_relation_t dbm_encoded_simulated_by(const dbm_bound_t* z, uint32_t n, dbm_lazy_lu_t* constants,
                                        const uint32_t* block, dbm_bound_t* row,
                                        bool* filled = nullptr);

// dbm_encoded_simulated_by given the whole of row 0 of the block's closed
// form (n entries): the same answer, without working any of it out.
dbm_relation_t dbm_encoded_simulated_by_row(const dbm_bound_t* z, uint32_t n,
                                            dbm_lazy_lu_t* constants, const uint32_t* block,
                                            const dbm_bound_t* row);

// Keys that follow simulation as dbm_inclusion_keys follow inclusion: when
// a is simulated by b (under the same constants), no key of a exceeds that
// of b. They sum the entries of the zone's floor, which follows simulation
// entry by entry, over the pairs of clocks that may be a witness, each
// raised to (< -U(x)) where x may not be the x of one, by the column x of
// the entry: the first key sums the columns of the first eighth of the
// clocks (the reference clock's among them), each other key those of the
// next eighth, so that zones whose clocks of one process reach further
// while those of another reach less are told apart.
constexpr uint32_t dbm_simulation_key_count = 8;
struct dbm_simulation_keys_t {
    int32_t key[dbm_simulation_key_count];
};

dbm_simulation_keys_t dbm_simulation_keys(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                          const int32_t* upper);

// The same sums over sixteen runs of clocks, each a half of a run of the
// eight keys: for a model of many clocks, where a run of an eighth sums
// the clocks of several processes.
constexpr uint32_t dbm_simulation_fine_key_count = 16;
struct dbm_simulation_fine_keys_t {
    int32_t key[dbm_simulation_fine_key_count];
};

dbm_simulation_fine_keys_t dbm_simulation_fine_keys(const dbm_bound_t* dbm, uint32_t n,
                                                    const int32_t* lower, const int32_t* upper);

// No key of a exceeds that of b.
inline bool dbm_simulation_keys_at_most(const dbm_simulation_keys_t& a,
                                        const dbm_simulation_keys_t& b) {
    using dbm_detail::load_lanes;
    return !dbm_detail::any_lane((load_lanes(a.key) > load_lanes(b.key)) |
                                 (load_lanes(a.key + 4) > load_lanes(b.key + 4)));
}

// False when the keys prove that neither zone simulates the other.
inline bool dbm_simulation_keys_may_relate(const dbm_simulation_keys_t& a,
                                           const dbm_simulation_keys_t& b) {
    return dbm_simulation_keys_at_most(a, b) || dbm_simulation_keys_at_most(b, a);
}

#endif
