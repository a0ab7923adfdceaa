#include "dbm/relaxation.h"

// On a closed matrix, a relaxed entry can only be re-tightened to its old
// strict value, by a path through another clock s with the same constant whose
// step outside the relaxed column (or row) is strict; the first such s settles
// it, since no path is tighter than the old value.

void dbm_relax_all(dbm_bound_t* dbm, uint32_t n) {
    const uint32_t size = n * n;
    for (uint32_t k = 1; k < size; ++k) {
        if (dbm[k] != dbm_infinity) dbm[k] |= 1;
    }
}

void dbm_relax_column(dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    for (uint32_t r = 0; r < n; ++r) {
        dbm_bound_t& entry = dbm[r * n + k];
        if (entry == dbm_infinity || !dbm_bound_is_strict(entry)) continue;
        entry |= 1;
        for (uint32_t s = 0; s < n; ++s) {
            dbm_bound_t rs = dbm[r * n + s];
            dbm_bound_t sk = dbm[s * n + k];
            if (rs == dbm_infinity || sk == dbm_infinity) continue;
            dbm_bound_t path = rs + (sk | 1) - 1;
            if (path < entry) {
                entry = path;
                break;
            }
        }
    }
}

void dbm_relax_row(dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    for (uint32_t c = 0; c < n; ++c) {
        dbm_bound_t& entry = dbm[k * n + c];
        if (entry == dbm_infinity || !dbm_bound_is_strict(entry)) continue;
        entry |= 1;
        for (uint32_t s = 0; s < n; ++s) {
            dbm_bound_t ks = dbm[k * n + s];
            dbm_bound_t sc = dbm[s * n + c];
            if (ks == dbm_infinity || sc == dbm_infinity) continue;
            dbm_bound_t path = sc + (ks | 1) - 1;
            if (path < entry) {
                entry = path;
                break;
            }
        }
    }
}
