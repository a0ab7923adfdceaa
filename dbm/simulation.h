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

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/inclusion_keys.h"
#include "dbm/relation.h"

// Whether z is simulated by other (both closed, of dimension n).
bool dbm_is_simulated_lu(const dbm_bound_t* z, const dbm_bound_t* other, uint32_t n,
                         const int32_t* lower, const int32_t* upper);

// The relation of a to b under simulation, in the terms of dbm_relation:
// subset when a is simulated by b but not b by a, superset the other way
// round, equal both ways, different neither.
dbm_relation_t dbm_relation_lu(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n,
                               const int32_t* lower, const int32_t* upper);

// For comparing one zone with many under the same constants: its row 0
// where a clock may be the x of a witness against it (lowers), each row's
// term (< -L(y)), dbm_infinity without L(y) (terms), and the least Z[0][x]
// with which x may be the x of a witness (thresholds), n entries each.
void dbm_lu_prepare(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper,
                    dbm_bound_t* lowers, dbm_bound_t* terms, dbm_bound_t* thresholds);
// dbm_is_simulated_lu for a prepared z, given in *row the row where a
// witness is looked for first and told there the row where it was found
// (any value below n is valid): a caller comparing one zone with many finds
// witnesses sooner.
bool dbm_is_simulated_lu_prepared(const dbm_bound_t* z, const dbm_bound_t* lowers,
                                  const dbm_bound_t* terms, const dbm_bound_t* other, uint32_t n,
                                  uint32_t* row);
// dbm_relation_lu for a prepared a, with a row for each direction as above
// in rows[0] (witnesses against a) and rows[1] (against b); bLowers is room
// for n entries.
dbm_relation_t dbm_relation_lu_prepared(const dbm_bound_t* a, const dbm_bound_t* aLowers,
                                        const dbm_bound_t* terms, const dbm_bound_t* thresholds,
                                        const dbm_bound_t* b, uint32_t n, dbm_bound_t* bLowers,
                                        uint32_t* rows);

// Whether a constraint stored in a minimal block (dbm/encoded_dbm.h), which
// is a bound of its zone's closed form, witnesses that dbm is not simulated
// by that zone: decided without decoding the block. False when none does,
// and for a full copy or another dimension.
bool dbm_encoded_refutes_lu(const dbm_bound_t* dbm, uint32_t n, const uint32_t* block,
                            const int32_t* lower, const int32_t* upper);

// Keys that follow simulation as dbm_inclusion_keys follow inclusion: when
// a is simulated by b (under the same constants), no key of a exceeds that
// of b. The lower bound of each clock with an upper constant, clamped just
// below that constant, and the upper bound of each clock with a lower
// constant, clamped just above it: a witness with the reference clock as y
// (as x) shows every other difference. The last two keys are 0.
dbm_inclusion_keys_t dbm_simulation_keys(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                         const int32_t* upper);

#endif
