#include "verifier/model/clock_constant_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dbm/bound.h"
#include "dbm/closure.h"

namespace {

// Closure in 64-bit arithmetic, the reference the 32-bit closure must match
// for zones whose constants respect the limit.
bool closeWide(std::vector<int64_t>& m, uint32_t n) {
    const int64_t inf = dbm_infinity;
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                const int64_t a = m[i * n + k];
                const int64_t b = m[k * n + j];
                if (a == inf || b == inf) continue;
                const int64_t sum = a + b - ((a | b) & 1);
                if (sum < m[i * n + j]) m[i * n + j] = sum;
            }
            if (m[i * n + i] < dbm_le_zero) return false;
        }
    }
    return true;
}

}  // namespace

TEST(ClockConstantLimit, ShrinksWithTheDimensionAndNeverPassesThePerConstantLimit) {
    EXPECT_EQ(maxClockConstant(0), (1 << 28) - 1);
    EXPECT_EQ(maxClockConstant(3), (1 << 28) - 1);
    EXPECT_EQ(maxClockConstant(4), ((1 << 29) - 1) / 3);
    EXPECT_EQ(maxClockConstant(33), ((1 << 29) - 1) / 32);
    EXPECT_TRUE(clockConstantFits(-maxClockConstant(6), 6));
    EXPECT_FALSE(clockConstantFits(int64_t{maxClockConstant(6)} + 1, 6));
}

// The longest paths a zone can hold: a chain x1 - x2 <= L, ..., x(n-1) <= L,
// closed back through the reference clock, so closure adds paths that each
// run most of the way round.
TEST(ClockConstantLimit, ClosingTheLongestChainsNeverWraps) {
    for (uint32_t n = 2; n <= 40; ++n) {
        const int32_t limit = maxClockConstant(n);
        std::vector<dbm_bound_t> zone(n * n, dbm_infinity);
        for (uint32_t i = 0; i < n; ++i) {
            zone[i * n + i] = dbm_le_zero;
            zone[i] = dbm_le_zero;
            if (i > 0) zone[i * n + (i + 1) % n] = dbm_bound(limit, false);
        }
        std::vector<int64_t> wide(zone.begin(), zone.end());
        ASSERT_TRUE(closeWide(wide, n));
        ASSERT_TRUE(dbm_close(zone.data(), n)) << "dimension " << n;
        for (uint32_t k = 0; k < n * n; ++k) {
            ASSERT_EQ(int64_t{zone[k]}, wide[k]) << "dimension " << n << " entry " << k;
        }
    }
}

// Zones built from constants at the limit, mostly at its extremes so that
// paths of many constraints add up, close in 32 bits exactly as in 64.
TEST(ClockConstantLimit, ClosingZonesOfLimitedConstantsNeverWraps) {
    std::mt19937 random(7);
    for (uint32_t n = 2; n <= 9; ++n) {
        const int32_t limit = maxClockConstant(n);
        for (int round = 0; round < 3000; ++round) {
            std::vector<dbm_bound_t> zone(n * n);
            for (uint32_t i = 0; i < n; ++i) {
                for (uint32_t j = 0; j < n; ++j) {
                    const uint32_t pick = random() % 8;
                    int32_t c = pick < 3   ? limit
                                : pick < 6 ? -limit
                                           : static_cast<int32_t>(random() % (2u * limit + 1)) - limit;
                    if (i == 0) c = -std::abs(c);  // clocks are never negative
                    zone[i * n + j] = i == j           ? dbm_le_zero
                                      : random() % 5 == 0 ? dbm_infinity
                                                          : dbm_bound(c, random() % 2 == 0);
                }
            }
            std::vector<int64_t> wide(zone.begin(), zone.end());
            const bool nonEmpty = closeWide(wide, n);
            ASSERT_EQ(dbm_close(zone.data(), n), nonEmpty) << "dimension " << n;
            if (!nonEmpty) continue;
            for (uint32_t k = 0; k < n * n; ++k) {
                ASSERT_EQ(int64_t{zone[k]}, wide[k]) << "dimension " << n << " entry " << k;
            }
        }
    }
}
