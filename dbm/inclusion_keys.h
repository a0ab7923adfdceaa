#ifndef TESSEL_DBM_INCLUSION_KEYS_H
#define TESSEL_DBM_INCLUSION_KEYS_H

// Two numbers per closed zone that grow with the zone: when a lies inside b,
// neither key of a exceeds that of b. So two zones whose keys disagree both
// ways (one key larger, the other smaller) are not related by inclusion,
// which rules a comparison out without reading either matrix.
//
// The upper key summarises the entries above the diagonal, the lower key
// those below it: first by the number of unbounded entries, then by the sum
// of the finite bounds (each clamped to +-2^16, the sum saturated; a zone
// with 255 or more unbounded entries on its side gets the largest key). An
// entry that loosens either stays finite and adds to the sum, or becomes
// unbounded and raises the count, so both orders agree with inclusion.

#include <cstdint>

#include "dbm/bound.h"

struct dbm_inclusion_keys_t {
    uint32_t upper;
    uint32_t lower;
};

dbm_inclusion_keys_t dbm_inclusion_keys(const dbm_bound_t* dbm, uint32_t n);

// False when the keys prove that neither zone lies inside the other.
inline bool dbm_keys_may_relate(dbm_inclusion_keys_t a, dbm_inclusion_keys_t b) {
    const bool aCanBeInside = a.upper <= b.upper && a.lower <= b.lower;
    const bool bCanBeInside = b.upper <= a.upper && b.lower <= a.lower;
    return aCanBeInside || bCanBeInside;
}

#endif
