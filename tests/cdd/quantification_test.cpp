// Quantification and renaming against the zone library: quantifying a clock
// out of a zone's diagram gives the zone with that clock freed; renaming moves
// the points.

#include <gtest/gtest.h>

#include <vector>

#include "cdd/apply.h"
#include "cdd/equivalence.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/quantification.h"
#include "cdd/replace.h"
#include "dbm/free_clock.h"
#include "tests/cdd/cdd_test_support.h"

namespace {

using namespace cdd_test;
using zone_oracle::in_dbm;

class Quantification : public PackageTest {
  protected:
    // A fresh mask with every entry zero, so no boolean level is quantified until a test sets one.
    // The length comes from the level count at the moment of the call, so a test that adds levels
    // has to add them before asking for a mask.
    std::vector<uint32_t> boolMask() const {
        return std::vector<uint32_t>(static_cast<size_t>(cdd_level_count()), 0);
    }
};

// Frees the clock in a copy, leaving the caller's matrix intact: the tests still need the original
// zone as the operand or for further checks.
Matrix freed(const Matrix& z, uint32_t clock) {
    Matrix m = z;
    dbm_free_clock(m.data(), kDim, clock);
    return m;
}

// The operand is a difference of two zones, so the identity is checked on a set that need not be a
// single zone.
TEST_F(Quantification, EmptyMasksKeepTheSet) {
    zone_oracle::ZoneGenerator gen(11);
    const RandomZone za = random_zone(gen);
    const RandomZone zb = random_zone(gen);
    const CDDHandle a(za.dbm.data(), kDim);
    const CDDHandle b(zb.dbm.data(), kDim);
    const CDDHandle d(cdd_minus(a, b));
    const std::vector<uint32_t> clocks(kDim, 0);
    const CDDHandle same(cdd_exist(d, boolMask().data(), clocks.data()));
    EXPECT_TRUE(cdd_equiv(same, d));
}

TEST_F(Quantification, ClockBoundsCombineThroughTheQuantifiedClock) {
    // x2 - x1 <= 1 and x2 >= 5 without x2: x1 >= 4.
    const CDDHandle a(cdd_upper_clocks(2, 1, dbm_le(1)));
    // Index 0 is the reference clock, so this reads x0 - x2 <= -5, that is x2 >= 5. Adding x2 - x1
    // <= 1 cancels x2: x0 - x1 <= -5 + 1 = -4, the bound expected below.
    const CDDHandle b(cdd_upper_clocks(0, 2, dbm_le(-5)));
    const CDDHandle d(cdd_and(a, b));
    std::vector<uint32_t> clocks(kDim, 0);
    clocks[2] = 1;
    const CDDHandle e(cdd_exist(d, boolMask().data(), clocks.data()));
    const CDDHandle expected(cdd_upper_clocks(0, 1, dbm_le(-4)));
    EXPECT_TRUE(cdd_equiv(e, expected));
}

TEST_F(Quantification, QuantifiedZonesAreFreedZones) {
    zone_oracle::ZoneGenerator gen(22);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen, k % 3 != 0);
        const RandomZone zb = random_zone(gen);
        // Cycles through clocks 1, 2 and 3; the reference clock 0 is never quantified.
        const uint32_t clock = 1 + static_cast<uint32_t>(k % 3);
        std::vector<uint32_t> clocks(kDim, 0);
        clocks[clock] = 1;
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle d(cdd_or(a, b));
        const CDDHandle e(cdd_exist(d, boolMask().data(), clocks.data()));
        // Existential quantification distributes over union, so each zone can be freed on its own
        // and a point belongs to the result when either freed zone holds it.
        const Matrix fa = freed(za.dbm, clock);
        const Matrix fb = freed(zb.dbm, clock);
        EXPECT_EQ(disagreement(e,
                               [&](const Point& p) {
                                   return in_dbm(p, fa.data(), kDim) || in_dbm(p, fb.data(), kDim);
                               }),
                  "");

        // Two clocks at once.
        const uint32_t other = 1 + static_cast<uint32_t>((k + 1) % 3);
        // The entry for the first clock is still set, so the mask now names two clocks. They
        // always differ: k = 2, for example, gives clock 3 and then other = 1.
        clocks[other] = 1;
        const CDDHandle e2(cdd_exist(a, boolMask().data(), clocks.data()));
        // Starts from the zone already freed in the first clock, so f2 has both clocks free.
        const Matrix f2 = freed(fa, other);
        EXPECT_EQ(disagreement(e2, [&](const Point& p) { return in_dbm(p, f2.data(), kDim); }), "");
    }
}

// Beyond zones: a clock quantified out of a difference of zones, against a
// search for the clock's value (points on a coarse grid, values on the grid of
// half its step, which meets every interval between coarse points).
TEST_F(Quantification, QuantifiedDifferencesAgreeWithASearch) {
    zone_oracle::ZoneGenerator gen(55);
    const int step = zone_oracle::coarse_step(kDim);
    int inside = 0;
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen, k % 2 == 0);
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle d(cdd_minus(a, b));
        const uint32_t clock = 1 + static_cast<uint32_t>(k % 3);
        std::vector<uint32_t> clocks(kDim, 0);
        clocks[clock] = 1;
        const CDDHandle e(cdd_exist(d, boolMask().data(), clocks.data()));
        std::string where;
        zone_oracle::for_each_point(kDim, step, kMax, [&](const Point& p) {
            // Returning leaves only this call, not the walk over the points; the test keeps the
            // first mismatch and skips the work for the points after it.
            if (!where.empty()) return;
            // Freeing both zones and subtracting would be wrong here. With x in [0, 4] minus x in
            // [0, 2], the freed zones coincide and their difference is empty, yet x = 3 is a
            // witness. So the expected answer comes from trying values for the clock.
            const bool expected = zone_oracle::exists_value(step / 2, kMax, [&](int v) {
                Point q = p;
                // The point's own value for the quantified clock is overwritten, so the expected
                // answer cannot depend on it, and neither may membership in e.
                q[clock] = v;
                return in_dbm(q, za.dbm.data(), kDim) && !in_dbm(q, zb.dbm.data(), kDim);
            });
            if (in_cdd(e, p) != expected) {
                where =
                    std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
            }
        });
        EXPECT_EQ(where, "");
        zone_oracle::for_each_point(kDim, step, kMax, [&](const Point& p) {
            if (in_cdd(e, p)) ++inside;
        });
    }
    // The cases are not all empty.
    EXPECT_GT(inside, 1000);
}

TEST_F(Quantification, BooleanLevels) {
    // The levels must be added before any mask, assignment or level map is sized from the level
    // count, or the entries for v and w would lie outside them.
    const uint32_t v = static_cast<uint32_t>(cdd_add_bool_levels(2));
    const uint32_t w = v + 1;
    zone_oracle::ZoneGenerator gen(33);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen);
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle var(cdd_bdd_var(v));
        // The set is a where v is true and b where v is false.
        const CDDHandle d(cdd_ite(var, a, b));
        auto A = [&](const Point& p) { return in_dbm(p, za.dbm.data(), kDim); };
        auto B = [&](const Point& p) { return in_dbm(p, zb.dbm.data(), kDim); };
        Bools on(static_cast<size_t>(cdd_level_count()), false);
        on[v] = true;
        EXPECT_EQ(disagreement(d, A, on), "");
        EXPECT_EQ(disagreement(d, B), "");

        // With v quantified the choice between the branches disappears, leaving the union of both
        // zones.
        std::vector<uint32_t> bools = boolMask();
        bools[v] = 1;
        const std::vector<uint32_t> noClocks(kDim, 0);
        const CDDHandle e(cdd_exist(d, bools.data(), noClocks.data()));
        EXPECT_EQ(disagreement(e, [&](const Point& p) { return A(p) || B(p); }), "");

        // Quantifying a clock keeps the boolean choice.
        std::vector<uint32_t> clocks(kDim, 0);
        clocks[1] = 1;
        const CDDHandle f(cdd_exist(d, boolMask().data(), clocks.data()));
        // Only the branch with v true is compared, so the freed form of a alone is expected.
        const Matrix fa = freed(za.dbm, 1);
        EXPECT_EQ(disagreement(
                      f, [&](const Point& p) { return in_dbm(p, fa.data(), kDim); }, on),
                  "");

        // Renaming v to w moves the choice.
        std::vector<uint32_t> levels(static_cast<size_t>(cdd_level_count()));
        // Starts from the identity so that only v moves. Afterwards v and w both map to w, which
        // causes no clash because d is built without w.
        for (uint32_t l = 0; l < levels.size(); ++l) levels[l] = l;
        levels[v] = w;
        std::vector<uint32_t> same(kDim);
        for (uint32_t c = 0; c < kDim; ++c) same[c] = c;
        const CDDHandle r(cdd_replace(d, levels.data(), same.data()));
        Bools onW(static_cast<size_t>(cdd_level_count()), false);
        onW[w] = true;
        EXPECT_EQ(disagreement(r, A, onW), "");
        // Setting v alone must now select b: after the renaming the choice depends on w, which is
        // false here.
        EXPECT_EQ(disagreement(r, B, on), "");
    }
}

TEST_F(Quantification, RenamedClocksMoveThePoints) {
    zone_oracle::ZoneGenerator gen(44);
    const std::vector<uint32_t> levels(static_cast<size_t>(cdd_level_count()), 0);
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen, false);
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle d(cdd_minus(a, b));
        // Clocks 1 -> 2 -> 3 -> 1.
        const std::vector<uint32_t> clocks{0, 2, 3, 1};
        const CDDHandle r(cdd_replace(d, levels.data(), clocks.data()));
        EXPECT_EQ(disagreement(r,
                               [&](const Point& p) {
                                   // Membership is checked through the inverse map: the old clock
                                   // 1 is now clock 2, so its value is read from p[2]. For p = (0,
                                   // 7, 8, 9) the original zones are asked about q = (0, 8, 9, 7).
                                   const Point q{0, p[2], p[3], p[1]};
                                   return in_dbm(q, za.dbm.data(), kDim) &&
                                          !in_dbm(q, zb.dbm.data(), kDim);
                               }),
                  "");
    }
}

}  // namespace
