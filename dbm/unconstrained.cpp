/*
 * Writes or recognises, in place, the zone that puts no upper limit on its clocks.
 */
#include "dbm/unconstrained.h"

#include "base/word_array.h"
#include "dbm/free_clock.h"

void dbm_init_unconstrained(dbm_bound_t* dbm, uint32_t n) {
    if (n == 0) return;
    base_fill_words(base_fill_words(dbm, n, dbm_le_zero), n * (n - 1), dbm_infinity);
    // Row 0 already holds entry (0, 0), so this starts at 1.
    for (uint32_t i = 1; i < n; ++i) dbm[i * n + i] = dbm_le_zero;
}

bool dbm_is_unconstrained(const dbm_bound_t* dbm, uint32_t n) {
    return base_words_differ_from(dbm, n, dbm_le_zero) == 0 && dbm_is_free_all_upper(dbm, n);
}
