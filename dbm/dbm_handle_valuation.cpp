// Choosing a concrete valuation inside a zone, clock by clock.

#include <cmath>
#include <stdexcept>

#include "dbm/dbm_handle.h"

namespace {

// One side of the interval of a clock: its value and whether it is strict.
struct Limit {
    double value;
    bool strict;
};

// Of two limits with the same value the strict one is the tighter; keeping
// the other would let the clock sit on a boundary the zone excludes.
inline void tighten_upper(Limit& hi, double value, bool strict) {
    if (value < hi.value) {
        hi = {value, strict};
    } else if (value == hi.value) {
        hi.strict = hi.strict || strict;
    }
}

inline void tighten_lower(Limit& lo, double value, bool strict) {
    if (value > lo.value) {
        lo = {value, strict};
    } else if (value == lo.value) {
        lo.strict = lo.strict || strict;
    }
}

inline double constant_of(dbm_bound_t b) {
    return static_cast<double>(dbm_bound_constant(b));
}

}  // namespace

bool DBMHandle::pickRealPoint(double* v, uint8_t* free) const {
    const uint32_t n = dimension();
    const dbm_bound_t* dbm = bounds();
    v[0] = 0.0;
    for (uint32_t i = 1; i < n; ++i) {
        if (free != nullptr && free[i] == 0) continue;
        const dbm_bound_t lower0 = dbm[i];
        const dbm_bound_t upper0 = dbm[i * n];
        Limit lo{-constant_of(lower0), dbm_bound_is_strict(lower0)};
        Limit hi{constant_of(upper0), dbm_bound_is_strict(upper0)};
        // Every clock fixed so far narrows the interval: with flags those the
        // caller gave and those chosen earlier (their flags are cleared by
        // now), without flags the clocks before i.
        for (uint32_t j = 1; j < n; ++j) {
            if (j == i) continue;
            const bool fixed = free != nullptr ? free[j] == 0 : j < i;
            if (!fixed) continue;
            const dbm_bound_t ij = dbm[i * n + j];
            const dbm_bound_t ji = dbm[j * n + i];
            tighten_upper(hi, constant_of(ij) + v[j], dbm_bound_is_strict(ij));
            tighten_lower(lo, v[j] - constant_of(ji), dbm_bound_is_strict(ji));
        }
        if (lo.value == std::floor(lo.value) && !lo.strict) {
            v[i] = lo.value;
        } else {
            const double m = std::floor(lo.value + 1.0);
            if (m < hi.value || (m == hi.value && !hi.strict)) {
                v[i] = m;
            } else if (hi.strict) {
                v[i] = (lo.value + hi.value) * 0.5;
            } else {
                v[i] = hi.value;
            }
        }
        if (free != nullptr) free[i] = 0;
    }
    return containsRealPoint(v);
}

void DBMHandle::getValuation(double* v, uint8_t* free) const {
    if (isEmpty() || !pickRealPoint(v, free)) throw std::out_of_range("Clock valuation");
}
