#ifndef TESSEL_DBM_INCLUSION_KEYS_H
#define TESSEL_DBM_INCLUSION_KEYS_H

// Four numbers per closed zone that grow with the zone: when a lies inside
// b, no key of a exceeds that of b. So two zones whose keys disagree both
// ways (one key larger, another smaller) are not related by inclusion, which
// rules a comparison out without reading either matrix.
//
// Each key summarises one part of the matrix: the lower bounds of the clocks
// (row 0), their upper bounds (column 0), the differences above the
// diagonal and those below it. A part counts its unbounded entries first and
// then sums its finite bounds (each clamped to +-2^16, the sum saturated; a
// part with 255 or more unbounded entries gets the largest key). An entry
// that loosens either stays finite and adds to the sum, or becomes unbounded
// and raises the count, so every key follows inclusion. Splitting the matrix
// this way keeps apart the zones that one constraint cuts into slices, whose
// bounds on one difference rise as the bounds of the clocks fall.

#include <climits>
#include <cstdint>

#include "dbm/bound.h"
#include "dbm/lanes.h"

// The keys are signed so that four of them compare in one vector operation.
struct dbm_inclusion_keys_t {
    int32_t key[4];
};

// Keys below every zone's: a zone with them may lie inside any other.
constexpr dbm_inclusion_keys_t dbm_least_keys{{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}};

dbm_inclusion_keys_t dbm_inclusion_keys(const dbm_bound_t* dbm, uint32_t n);

// No key of a exceeds that of b.
inline bool dbm_keys_at_most(const dbm_inclusion_keys_t& a, const dbm_inclusion_keys_t& b) {
    using dbm_detail::load_lanes;
    return !dbm_detail::any_lane(load_lanes(a.key) > load_lanes(b.key));
}

// False when the keys prove that neither zone lies inside the other.
inline bool dbm_keys_may_relate(const dbm_inclusion_keys_t& a, const dbm_inclusion_keys_t& b) {
    return dbm_keys_at_most(a, b) || dbm_keys_at_most(b, a);
}

#endif
