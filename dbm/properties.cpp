#include "dbm/properties.h"

#include "dbm/closure.h"

bool dbm_is_empty(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (dbm[i * n + i] < dbm_le_zero) return true;
    }
    return false;
}

bool dbm_is_unbounded(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm[i * n] != dbm_infinity) return false;
    }
    return true;
}

bool dbm_has_valid_diagonal(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (dbm[i * n + i] > dbm_le_zero) return false;
    }
    return true;
}

bool dbm_is_valid(const dbm_bound_t* dbm, uint32_t n) {
    if (!dbm_is_closed(dbm, n) || dbm_is_empty(dbm, n)) return false;
    for (uint32_t j = 0; j < n; ++j) {
        if (dbm[j] > dbm_le_zero) return false;
    }
    return true;
}

uint32_t dbm_bound_magnitude(const dbm_bound_t* dbm, uint32_t n) {
    // Entries are taken in pairs; for odd n the last, diagonal, entry is left
    // out. b ^ (b >> 31) is b for b >= 0 and -b - 1 below.
    const uint32_t count = (n * n) & ~1u;
    uint32_t magnitude = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const dbm_bound_t b = dbm[k];
        if (b != dbm_infinity) magnitude |= static_cast<uint32_t>(b ^ (b >> 31));
    }
    return magnitude;
}
