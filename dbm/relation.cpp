#include "dbm/relation.h"

#include "dbm/lanes.h"

// Both tests skip entry 0 and the last entry, which are diagonal, and look at
// eight entries at a time so that the comparisons vectorise; the answer is the
// same as stopping at the first deciding entry.

namespace {

constexpr uint32_t kLooser = 1;   // a has a larger entry: a is not inside b
constexpr uint32_t kTighter = 2;  // a has a smaller entry: b is not inside a

using dbm_detail::any_lane;
using dbm_detail::Lanes;
using dbm_detail::load_lanes;

// Eight entries: whether a is looser and whether it is tighter somewhere.
inline uint32_t compare8(const dbm_bound_t* a, const dbm_bound_t* b) {
    const Lanes a0 = load_lanes(a), a1 = load_lanes(a + 4), b0 = load_lanes(b),
                b1 = load_lanes(b + 4);
    return (any_lane((a0 > b0) | (a1 > b1)) ? kLooser : 0) |
           (any_lane((a0 < b0) | (a1 < b1)) ? kTighter : 0);
}

inline bool looser8(const dbm_bound_t* a, const dbm_bound_t* b) {
    return any_lane((load_lanes(a) > load_lanes(b)) | (load_lanes(a + 4) > load_lanes(b + 4)));
}

inline uint32_t compare1(dbm_bound_t a, dbm_bound_t b) {
    return (a > b ? kLooser : 0) | (a < b ? kTighter : 0);
}

}  // namespace

bool dbm_is_subset(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1 || a == b) return true;
    const dbm_bound_t* end = a + n * n - 1;
    ++a;
    ++b;
    for (; end - a >= 8; a += 8, b += 8) {
        if (looser8(a, b)) return false;
    }
    for (; a < end; ++a, ++b) {
        if (*a > *b) return false;
    }
    return true;
}

dbm_relation_t dbm_relation(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1 || a == b) return dbm_relation_equal;
    const dbm_bound_t* end = a + n * n - 1;
    ++a;
    ++b;
    uint32_t seen = 0;
    for (; end - a >= 8; a += 8, b += 8) {
        seen |= compare8(a, b);
        if (seen == (kLooser | kTighter)) return dbm_relation_different;
    }
    for (; a < end; ++a, ++b) seen |= compare1(*a, *b);
    switch (seen) {
        case kLooser:
            return dbm_relation_superset;
        case kTighter:
            return dbm_relation_subset;
        case 0:
            return dbm_relation_equal;
        default:
            return dbm_relation_different;
    }
}

const char* dbm_relation_name(dbm_relation_t relation) {
    switch (relation) {
        case dbm_relation_different:
            return "Different";
        case dbm_relation_superset:
            return "Superset";
        case dbm_relation_subset:
            return "Subset";
        case dbm_relation_equal:
            return "Equal";
        default:
            return "Error";
    }
}
