// Regions: zones that carry their own dimension.

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "cdd/hooks.h"
#include "cdd/level.h"
#include "cdd/package.h"
#include "cdd/reduce.h"
#include "cdd/zone_conversion.h"
#include "dbm/constrain.h"
#include "dbm/properties.h"
#include "dbm/unconstrained.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/region.h"
#include "verifier/model/region_cdd.h"

namespace {

using RegionTest = testnet::VerifierTest;

// Exercises zones stored as one int32_t array whose first word is the dimension n, followed by the
// n * n bounds row by row, so entry (i, j) sits at 1 + i * n + j. Tests start from an
// unconstrained region, tighten it with add() and compare the outcome of one operation, often by
// looking at raw entries. RegionPtr owns each array and gives it back through region::destroy.
// Lower bounds are written from the reference clock's side: x >= 3 is 0 - x <= -3, passed as (0,
// 1, -3, false).
struct RegionDeleter {
    void operator()(int32_t* r) const { region::destroy(r); }
};
using RegionPtr = std::unique_ptr<int32_t[], RegionDeleter>;

RegionPtr unconstrained(uint32_t n) {
    return RegionPtr(region::allocate(n, true));
}

// Also insists that the region stays non-empty. A failed ASSERT_TRUE leaves only this helper, and
// the calling test carries on.
void add(int32_t* r, uint32_t i, uint32_t j, int32_t c, bool strict) {
    ASSERT_TRUE(region::constrain(r, i, j, c, strict));
}

TEST_F(RegionTest, AllocateWritesDimensionAndUnconstrainedZone) {
    RegionPtr r = unconstrained(3);
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(region::sizeInWords(3), 10u);
    // The dimension word holds the full dimension, beyond 8 bits too.
    RegionPtr wide = unconstrained(300);
    EXPECT_EQ(wide[0], 300);
    // 300 * 300 bounds and one dimension word make 90001, so index 90000 below is the last
    // diagonal entry.
    EXPECT_EQ(region::sizeInWords(300), 90001u);
    EXPECT_EQ(wide[90000], dbm_le_zero);
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            // Row 0 is bounded by zero because clocks cannot be negative, and the diagonal because
            // a clock equals itself. Everything else is open.
            EXPECT_EQ(r[1 + i * 3 + j], i == 0 || i == j ? dbm_le_zero : dbm_infinity);
        }
    }
}

TEST_F(RegionTest, CopiesOnBothSidesOfTheBlockCopyThreshold) {
    // 13 clocks besides the reference: 196 entries (block copy); 12: 169.
    for (uint32_t n : {13u, 14u}) {
        RegionPtr r = unconstrained(n);
        // Gives each clock its own bound, strict for even k, so a misplaced or missing word would
        // show up in the comparison.
        for (uint32_t k = 1; k < n; ++k) add(r.get(), k, 0, static_cast<int32_t>(k), k % 2 == 0);
        RegionPtr c(region::copy(r.get()));
        EXPECT_TRUE(region::equal(r.get(), c.get()));
        // 3 means that each region contains the other, in other words that they are equal.
        EXPECT_EQ(region::relation(r.get(), c.get()), 3u);
        RegionPtr other = unconstrained(n);
        region::assign(other.get(), r.get());
        EXPECT_TRUE(region::equal(other.get(), r.get()));
    }
}

TEST_F(RegionTest, DisjointIntersectionLeavesStrictZeroMark) {
    RegionPtr a = unconstrained(2);
    RegionPtr b = unconstrained(2);
    add(a.get(), 1, 0, 2, false);   // x <= 2
    add(b.get(), 0, 1, -3, false);  // x >= 3
    EXPECT_FALSE(region::intersect(a.get(), b.get()));
    // The first matrix entry now says 0 - 0 < 0, which nothing satisfies, and marks the region as
    // empty.
    EXPECT_EQ(a[1], dbm_lt_zero);
    EXPECT_TRUE(region::isEmpty(a.get()));
}

// Start with x <= 4, y > 1 and x - y <= 2. One swap must turn these into y <= 4 and x > 1, and a
// second one must bring back the original.
TEST_F(RegionTest, SwappingTwiceRestoresAndOnceMovesTheBounds) {
    RegionPtr r = unconstrained(3);
    add(r.get(), 1, 0, 4, false);
    add(r.get(), 0, 2, -1, true);
    add(r.get(), 1, 2, 2, false);
    RegionPtr original(region::copy(r.get()));
    region::swapClocks(r.get(), 1, 2);
    EXPECT_EQ(r[1 + 2 * 3 + 0], dbm_le(4));
    EXPECT_EQ(r[1 + 0 * 3 + 1], dbm_lt(-1));
    region::swapClocks(r.get(), 1, 2);
    EXPECT_TRUE(region::equal(r.get(), original.get()));
}

TEST_F(RegionTest, RelaxedCopyMakesUpperBoundsNonStrict) {
    RegionPtr r = unconstrained(2);
    add(r.get(), 1, 0, 3, true);
    RegionPtr relaxed(region::relaxedCopy(r.get()));
    EXPECT_EQ(relaxed[1 + 2], dbm_le(3));
    // x <= 3 properly contains x < 3, so the relation reports only the containing direction, 1.
    EXPECT_EQ(region::relation(relaxed.get(), r.get()), 1u);
}

// A closed lower bound is taken as it is. Above an open one the choice is one more if that fits,
// otherwise something in between: (1, 2] gives 2, but (1, 2) gives 1.5.
TEST_F(RegionTest, PickValuationChoosesInsideTheBounds) {
    // (lower, lower strict, upper or -1 for none, upper strict) -> value
    const std::tuple<int, bool, int, bool, float> cases[] = {{1, false, 3, true, 1.0f},
                                                             {1, true, 2, true, 1.5f},
                                                             {1, true, 2, false, 2.0f},
                                                             {1, true, -1, false, 2.0f},
                                                             {0, false, 0, false, 0.0f}};
    for (const auto& [low, lowStrict, high, highStrict, expected] : cases) {
        RegionPtr r = unconstrained(2);
        add(r.get(), 0, 1, -low, lowStrict);
        if (high >= 0) add(r.get(), 1, 0, high, highStrict);
        float values[2] = {0, 0};
        // A 1 marks a clock that still needs a value; it is cleared once the value has been
        // chosen.
        uint8_t mask[2] = {0, 1};
        region::pickValuation(r.get(), values, mask);
        EXPECT_EQ(values[1], expected) << low << " " << high;
        EXPECT_EQ(mask[1], 0);
    }
}

// y is already fixed at 2.5, so x - y <= 0 tightens the range of x from (1, 5] to (1, 2.5], and 1
// + 1 = 2 still fits.
TEST_F(RegionTest, PickValuationRespectsClocksChosenBefore) {
    RegionPtr r = unconstrained(3);
    add(r.get(), 0, 1, -1, true);  // x > 1
    add(r.get(), 1, 0, 5, false);  // x <= 5
    add(r.get(), 1, 2, 0, false);  // x - y <= 0
    float values[3] = {0, 0, 2.5f};
    uint8_t mask[3] = {0, 1, 0};
    region::pickValuation(r.get(), values, mask);
    EXPECT_EQ(values[1], 2.0f);

    float all[3] = {0, 0, 0};
    region::pickValuationAll(r.get(), all);
    EXPECT_EQ(all[1], 2.0f);
    // With x at 2, x - y <= 0 asks for y >= 2, and the smallest such value is taken.
    EXPECT_EQ(all[2], 2.0f);
}

TEST_F(RegionTest, PrintsWithClockNames) {
    ClockInfo::add("x");
    ClockInfo::add("y");
    RegionPtr r = unconstrained(3);
    add(r.get(), 1, 0, 5, false);
    add(r.get(), 0, 2, -1, true);
    add(r.get(), 1, 2, 2, true);
    std::ostringstream constraints;
    region::printConstraints(r.get(), constraints);
    // Rows are printed in matrix order, which puts y > 1 from row 0 first. The trivial x >= 0 is
    // left out.
    EXPECT_EQ(constraints.str(), "y>1, x<=5, x-y<2");
    std::ostringstream conjunction;
    region::printConjunction(r.get(), conjunction);
    // Each part begins with " and ", so the text can follow another formula directly, and
    // differences are rewritten with y on the right.
    EXPECT_EQ(conjunction.str(), " and y>1 and x<=5 and x<y+2");
    std::ostringstream intervals;
    region::printIntervals(r.get(), intervals);
    // Unlike the other two forms, this one prints trivial and infinite bounds too.
    EXPECT_EQ(intervals.str(), "x>=0,x<=5,y>1,y<inf,x-y>-inf,x-y<2");
    std::ostringstream one;
    region::printConstraint(one, 1, 2, dbm_le(3));
    EXPECT_EQ(one.str(), "x-y<=3");
}

TEST_F(RegionTest, MaxBoundGap) {
    RegionPtr r = unconstrained(3);
    EXPECT_EQ(region::maxBoundGap(r.get(), 0), 0x3fffffff);
    add(r.get(), 1, 0, 7, false);
    add(r.get(), 1, 2, 3, false);
    // The expected 4 is 7 - 3, from x <= 7 and x - y <= 3.
    EXPECT_EQ(region::maxBoundGap(r.get(), 2), 4);
}

TEST_F(RegionTest, ConvertsToADiagramOfTheSameValuations) {
    ASSERT_EQ(cdd_init(64, 1024, 64), 0);
    cdd_set_gc_hook(nullptr);
    cdd_set_rehash_hook(nullptr);
    // Three clocks including the reference, to match the dimension of the region.
    cdd_add_clocks(3);
    {
        RegionPtr r = unconstrained(3);
        add(r.get(), 1, 0, 4, false);
        add(r.get(), 0, 2, -1, true);
        add(r.get(), 2, 1, 2, false);
        CDDHandle diagram = region::toCDD(r.get());
        RegionPtr back = unconstrained(3);
        // Takes one zone out of the diagram and returns what is left. The pointer skips the
        // dimension word, since the library expects the bare matrix.
        CDDHandle rest = cdd_extract_dbm(diagram, back.get() + 1, 3);
        EXPECT_TRUE(region::equal(back.get(), r.get()));
        // Nothing remaining shows that the diagram held exactly the valuations of the region and
        // no others.
        EXPECT_EQ(cdd_reduce(rest), cdd_false);
    }
    // Runs after the inner block so that the diagram handles are destroyed while the library is
    // still initialised.
    cdd_done();
}

}  // namespace
