/*
 * Draws one value per clock, then optional single-clock bounds, then differences, all from the
 * caller's generator, so the same generator state and shape repeat the matrix.
 */
#include "bench/random_zone.h"

#include <algorithm>

#include "dbm/closure.h"
#include "dbm/unconstrained.h"

namespace bench {

std::vector<dbm_bound_t> random_constraints(uint32_t n, const ZoneShape& shape, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> value(0, shape.maxValue);
    std::uniform_int_distribution<int32_t> slack(0, shape.maxSlack);
    std::uniform_int_distribution<uint32_t> clock(0, n - 1);
    std::vector<int32_t> v(n, 0);
    // v[0] stays 0 as the reference clock.
    for (uint32_t k = 1; k < n; ++k) v[k] = value(rng);
    std::vector<dbm_bound_t> m(n * n);
    dbm_init_unconstrained(m.data(), n);
    if (shape.boundEveryClock) {
        for (uint32_t k = 1; k < n; ++k) {
            m[k * n] = dbm_le(v[k] + slack(rng));
            // The cap keeps the clock non-negative: value 3 with slack 5 would otherwise allow -2.
            m[k] = dbm_le(std::min(0, slack(rng) - v[k]));
        }
    }
    for (uint32_t c = 0; c < shape.differences; ++c) {
        const uint32_t i = clock(rng), j = clock(rng);
        if (i == j) continue;
        // The extra 1 lets the drawn values satisfy even a strict bound: 5 - 3 with slack 0 gives
        // 3.
        const dbm_bound_t b = dbm_bound(v[i] - v[j] + slack(rng) + 1, rng() & 1);
        m[i * n + j] = std::min(m[i * n + j], b);
    }
    return m;
}

std::vector<dbm_bound_t> random_zone(uint32_t n, const ZoneShape& shape, std::mt19937& rng) {
    std::vector<dbm_bound_t> m = random_constraints(n, shape, rng);
    dbm_close(m.data(), n);
    return m;
}

}  // namespace bench
