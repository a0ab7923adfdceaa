#ifndef TESSEL_DBM_BOUND_H
#define TESSEL_DBM_BOUND_H

// One upper bound on a clock difference x_i - x_j, packed in a signed 32-bit
// word so that comparing two bounds is a plain integer comparison:
//   x_i - x_j <= c   is  (c << 1) | 1
//   x_i - x_j <  c   is  c << 1
//   no bound         is  dbm_infinity
// A smaller code is always the tighter bound, so (< c) < (<= c) < (< c + 1).

#include <cstdint>

using dbm_bound_t = int32_t;

// The code of (< 1073741823); no finite bound reaches it.
constexpr dbm_bound_t dbm_infinity = 0x7ffffffe;
constexpr dbm_bound_t dbm_le_zero = 1;
constexpr dbm_bound_t dbm_lt_zero = 0;
// Written at entry (0, 0) of a matrix whose zone is empty.
constexpr dbm_bound_t dbm_empty_mark = -1;

constexpr dbm_bound_t dbm_bound(int32_t constant, bool strict) {
    return static_cast<dbm_bound_t>(static_cast<uint32_t>(constant) << 1) | (strict ? 0 : 1);
}
constexpr dbm_bound_t dbm_le(int32_t constant) {
    return dbm_bound(constant, false);
}
constexpr dbm_bound_t dbm_lt(int32_t constant) {
    return dbm_bound(constant, true);
}

// Arithmetic shift: (<= -3) decodes to -3.
constexpr int32_t dbm_bound_constant(dbm_bound_t b) {
    return b >> 1;
}
constexpr bool dbm_bound_is_strict(dbm_bound_t b) {
    return (b & 1) == 0;
}
constexpr bool dbm_bound_is_finite(dbm_bound_t b) {
    return b != dbm_infinity;
}

// The bound of the path through two finite bounds: the constants add, and the
// sum is non-strict only when both parts are. Computed without signed
// overflow so that callers may form it speculatively and discard it.
constexpr dbm_bound_t dbm_bound_add_finite(dbm_bound_t a, dbm_bound_t b) {
    return static_cast<dbm_bound_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) -
                                    static_cast<uint32_t>((a | b) & 1));
}

// The same with infinity absorbing.
constexpr dbm_bound_t dbm_bound_add(dbm_bound_t a, dbm_bound_t b) {
    return (a == dbm_infinity || b == dbm_infinity) ? dbm_infinity : dbm_bound_add_finite(a, b);
}

// (<= c) becomes (< -c) and (< c) becomes (<= -c). A bound d on x_j - x_i
// contradicts the bound b on x_i - x_j exactly when d <= dbm_bound_complement(b).
constexpr dbm_bound_t dbm_bound_complement(dbm_bound_t b) {
    return 1 - b;
}

constexpr dbm_bound_t dbm_bound_min(dbm_bound_t a, dbm_bound_t b) {
    return a < b ? a : b;
}
constexpr dbm_bound_t dbm_bound_max(dbm_bound_t a, dbm_bound_t b) {
    return a > b ? a : b;
}

#endif
