// Changing the clock set of a zone: kept clocks keep exactly the constraints
// the zone implies among them (projection), new clocks are free.

#include <gtest/gtest.h>

#include <bit>
#include <unordered_set>
#include <vector>

#include "dbm/closure.h"
#include "dbm/dimension.h"
#include "dbm/properties.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

TEST(Dimension, KeptClocksAreProjectedAndNewOnesFree) {
    ZoneGenerator gen(31);
    for (int c = 0; c < 300; ++c) {
        // Clock sets over positions 0..5, position 0 (the reference clock)
        // in both, at most 4 clocks each.
        uint32_t old_bits = 1;
        uint32_t new_bits = 1;
        for (uint32_t pos = 1; pos < 6; ++pos) {
            if (std::popcount(old_bits) < 4 && gen.uniform(0, 1)) old_bits |= 1u << pos;
            if (std::popcount(new_bits) < 4 && gen.uniform(0, 1)) new_bits |= 1u << pos;
        }
        const uint32_t n = static_cast<uint32_t>(std::popcount(old_bits));
        Matrix src(n * n);
        if (!build_dbm(gen.random_zone(n, true), n, src.data())) continue;

        uint32_t new_index[32];
        Matrix dst(16, 0);
        const uint32_t m =
            dbm_change_dimension(src.data(), dst.data(), n, &old_bits, &new_bits, 1, new_index);
        ASSERT_EQ(m, static_cast<uint32_t>(std::popcount(new_bits)));
        dst.resize(m * m);
        ASSERT_TRUE(dbm_is_closed(dst.data(), m));

        // Old and new matrix index of each position.
        int old_at[6], new_at[6];
        for (int pos = 0, o = 0, w = 0; pos < 6; ++pos) {
            old_at[pos] = (old_bits >> pos) & 1 ? o++ : -1;
            new_at[pos] = (new_bits >> pos) & 1 ? w++ : -1;
            if (new_at[pos] >= 0) {
                ASSERT_EQ(new_index[pos], static_cast<uint32_t>(new_at[pos]));
            }
        }
        // The values of the kept clocks of every point of src: with points
        // of dst on the half grid, the eighth grid meets every set of values
        // of the dropped clocks that completes them.
        std::unordered_set<uint64_t> projected;
        const auto kept_values = [&](const Point& p, const int* at) {
            uint64_t key = 0;
            for (int pos = 0; pos < 6; ++pos) {
                if (old_at[pos] >= 0 && new_at[pos] >= 0) key = (key << 8) | p[at[pos]];
            }
            return key;
        };
        for_each_point(n, 1, 4 * kUnit, [&](const Point& p) {
            if (in_dbm(p, src.data(), n)) projected.insert(kept_values(p, old_at));
        });
        for_each_point(m, kHalf, 5 * kUnit, [&](const Point& q) {
            ASSERT_EQ(in_dbm(q, dst.data(), m), projected.count(kept_values(q, new_at)) != 0)
                << "case " << c;
        });
    }
}

TEST(Dimension, EqualClockSetsCopyTheZone) {
    ZoneGenerator gen(4);
    Matrix src(16);
    while (!build_dbm(gen.random_zone(4, false), 4, src.data())) {
    }
    // Many words of clock bits, the first four positions set: more index
    // slots than fit in the inline scratch.
    std::vector<uint32_t> bits(12, 0);
    bits[0] = 0xf;
    std::vector<uint32_t> new_index(12 * 32, 77);
    Matrix dst(16);
    ASSERT_EQ(dbm_change_dimension(src.data(), dst.data(), 4, bits.data(), bits.data(), 12,
                                   new_index.data()),
              4u);
    EXPECT_EQ(dst, src);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(new_index[k], k);
    EXPECT_EQ(new_index[4], 77u);
}

TEST(Dimension, IndexTableMarksNewClocks) {
    const uint32_t old_bits[] = {0b1011, 0};
    const uint32_t new_bits[] = {0b0111, 1};  // position 2 new, 3 dropped, 32 new
    uint32_t new_index[64];
    int32_t old_index[64];
    ASSERT_EQ(dbm_bits_to_index_table(old_bits, new_bits, 2, new_index, old_index), 4u);
    EXPECT_EQ(new_index[0], 0u);
    EXPECT_EQ(new_index[1], 1u);
    EXPECT_EQ(new_index[2], 2u);
    EXPECT_EQ(new_index[32], 3u);
    EXPECT_EQ(old_index[0], 0);
    EXPECT_EQ(old_index[1], 1);
    EXPECT_EQ(old_index[2], -1);
    EXPECT_EQ(old_index[3], -1);
}

}  // namespace
