/*
 * Updates one clock of a zone in place by rewriting row and column x from bounds the matrix
 * already holds. No closure is run afterwards, so the input has to be closed for the result to be.
 * The assignments from a clock read row and column y, while a constant is placed relative to the
 * reference clock.
 */
#include "dbm/update.h"

#include <cstring>

void dbm_assign_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value) {
    const dbm_bound_t upper = dbm_le(value);                        // x <= value
    const dbm_bound_t lower = dbm_bound_complement(dbm_lt(value));  // -x <= -value
    dbm[x * n] = upper;
    dbm[x] = lower;
    dbm_bound_t* row_x = dbm + x * n;
    if (value == 0) {
        // Adding (<= 0) changes no bound: the row of x becomes row 0, its
        // column column 0.
        std::memcpy(row_x + 1, dbm + 1, sizeof(dbm_bound_t) * (n - 1));
        // Unrolled: the column is strided, so this loop is the cost of a reset.
#pragma GCC unroll 4
        for (uint32_t k = 1; k < n; ++k) dbm[k * n + x] = dbm[k * n];
        return;
    }
    // At k == x this adds the two bounds just stored, so they must be written first: for value 3,
    // (<= -3) plus (<= 3) gives the diagonal (<= 0).
    for (uint32_t k = 1; k < n; ++k) {
        row_x[k] = dbm_bound_add(dbm[k], upper);
        dbm[k * n + x] = dbm_bound_add(dbm[k * n], lower);
    }
}

void dbm_copy_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y) {
    if (x == y) return;
    dbm_bound_t* row_x = dbm + x * n;
    const dbm_bound_t* row_y = dbm + y * n;
    for (uint32_t i = 0; i < n; ++i) {
        // Skipping x keeps its diagonal and avoids reading entries of y against the old x.
        if (i == x) continue;
        row_x[i] = row_y[i];
        dbm[i * n + x] = dbm[i * n + y];
    }
}

void dbm_shift_clock(dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value) {
    if (value == 0) return;
    const dbm_bound_t delta = dbm_lt(value);  // 2 * value, strictness untouched
    dbm_bound_t* row_x = dbm + x * n;
    for (uint32_t i = 0; i < n; ++i) {
        if (i == x) continue;
        // Infinity is recognised by exact comparison, so it must not be shifted. For value 3,
        // delta is 6: x - y <= 5 becomes x - y <= 8.
        if (row_x[i] != dbm_infinity) row_x[i] += delta;
        dbm_bound_t& column = dbm[i * n + x];
        if (column != dbm_infinity) column -= delta;
    }
}

void dbm_assign_clock_sum(dbm_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y, int32_t value) {
    if (x == y) {
        dbm_shift_clock(dbm, n, x, value);
        return;
    }
    if (value == 0) {
        dbm_copy_clock(dbm, n, x, y);
        return;
    }
    const dbm_bound_t delta = dbm_lt(value);
    dbm_bound_t* row_x = dbm + x * n;
    const dbm_bound_t* row_y = dbm + y * n;
    // At i == y the diagonal of y yields x - y <= value and y - x <= -value, fixing the difference
    // exactly.
    for (uint32_t i = 0; i < n; ++i) {
        if (i == x) continue;
        dbm_bound_t from_row = row_y[i];
        row_x[i] = from_row == dbm_infinity ? dbm_infinity : from_row + delta;
        dbm_bound_t from_column = dbm[i * n + y];
        dbm[i * n + x] = from_column == dbm_infinity ? dbm_infinity : from_column - delta;
    }
    row_x[x] = dbm_le_zero;
}
