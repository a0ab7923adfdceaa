#include "dbm/point.h"

bool dbm_contains_int_point(const int32_t* point, const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            // (<= p_i - p_j) in 64 bits: a difference too large for the encoding
            // violates every bound, infinity included, instead of wrapping.
            const int64_t difference = int64_t{point[i]} - point[j];
            if (difference * 2 + 1 > dbm[i * n + j]) return false;
        }
    }
    return true;
}

bool dbm_contains_real_point(const double* point, const dbm_bound_t* dbm, uint32_t n) {
    constexpr double tolerance = 1e-10;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const dbm_bound_t b = dbm[i * n + j];
            const double excess = point[i] - point[j] - dbm_bound_constant(b);
            if (dbm_bound_is_strict(b) ? excess > -tolerance : excess > tolerance) return false;
        }
    }
    return true;
}
