#ifndef TESSEL_DBM_MAX_CONSTANTS_H
#define TESSEL_DBM_MAX_CONSTANTS_H

// Maximal-constant arrays drive extrapolation: one signed 32-bit constant per
// clock, entry 0 for the reference clock. A clock that is compared with no
// constant at all carries dbm_no_max_constant, the negated constant of
// infinity; every other value is at least -1073741822.

#include <cstdint>

constexpr int32_t dbm_no_max_constant = -1073741823;  // 0xc0000001

constexpr bool dbm_has_max_constant(int32_t m) {
    return m >= dbm_no_max_constant + 1;
}

#endif
