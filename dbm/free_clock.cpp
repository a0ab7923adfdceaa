/*
 * Loosens a closed zone in place by rewriting rows and columns, with no closure pass afterwards.
 * Freeing upper bounds puts infinity in a clock's row; freeing lower bounds copies column 0 into
 * the clock's column, because x >= 0 makes y - x no larger than y. Two further functions test
 * whether a matrix already has the form that the all-clock versions produce.
 */
#include "dbm/free_clock.h"

#include "base/word_array.h"

void dbm_free_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x) {
    dbm_bound_t* row_x = dbm + x * n;
    for (uint32_t i = 0; i < n; ++i) {
        if (i == x) continue;
        row_x[i] = dbm_infinity;
        // For i = 0 this copies the (0, 0) entry, which leaves x >= 0 as the lower bound.
        dbm[i * n + x] = dbm[i * n];
    }
}

void dbm_free_upper(dbm_bound_t* dbm, uint32_t n, uint32_t x) {
    dbm_bound_t* row_x = dbm + x * n;
    for (uint32_t i = 0; i < n; ++i) {
        if (i != x) row_x[i] = dbm_infinity;
    }
}

void dbm_free_all_upper(dbm_bound_t* dbm, uint32_t n) {
    if (n <= 1) return;
    base_fill_words(dbm + n, n * (n - 1), dbm_infinity);
    // The fill also overwrote the diagonal of these rows, so it is put back.
    for (uint32_t i = 1; i < n; ++i) dbm[i * n + i] = dbm_le_zero;
}

bool dbm_is_free_all_upper(const dbm_bound_t* dbm, uint32_t n) {
    if (n == 0) return true;
    if (dbm[0] != dbm_le_zero) return false;
    if (n == 1) return true;
    // From (1, 0) on: infinity everywhere except the (<= 0) diagonal entries,
    // which lie n + 1 words apart.
    if (dbm[n] != dbm_infinity) return false;
    for (uint32_t i = 1; i < n; ++i) {
        const dbm_bound_t* diag = dbm + i * n + i;
        if (*diag != dbm_le_zero) return false;
        // For n = 3 the diagonal entries are words 4 and 8: words 5 to 7 must be infinity, and
        // nothing is left to check after word 8.
        const dbm_bound_t* next = (i + 1 < n) ? diag + n + 1 : dbm + n * n;
        if (base_words_differ_from(diag + 1, static_cast<uint32_t>(next - diag - 1),
                                   dbm_infinity) != 0)
            return false;
    }
    return true;
}

void dbm_free_lower(dbm_bound_t* dbm, uint32_t n, uint32_t x) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i != x) dbm[i * n + x] = dbm[i * n];
    }
}

void dbm_free_all_lower(dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 1; j < n; ++j) {
            if (j != i) row[j] = row[0];
        }
    }
}

uint32_t dbm_test_free_all_lower(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 1; j < n; ++j) {
            // As j starts at 1, a found entry never encodes as 0: (2, 3) gives (3 << 16) | 2. The
            // row i must fit in 16 bits.
            if (j != i && row[j] != row[0]) return (j << 16) | i;
        }
    }
    return 0;
}
