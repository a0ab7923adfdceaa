// Point inclusion against the oracle, and the tolerance of real valuations.

#include <gtest/gtest.h>

#include <vector>

#include "dbm/constrain.h"
#include "dbm/point.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

// Each zone is built once and then judged at every grid point by both sides. in_dbm supplies the
// expected answer, so neither containment function is compared only with the other.
TEST(Point, InclusionAgreesWithTheOracle) {
    ZoneGenerator gen(123);
    for (uint32_t n = 1; n <= kMaxDim; ++n) {
        for (int c = 0; c < 200; ++c) {
            Matrix m(n * n);
            // A false return means the drawn constraints contradict each other, so there is no
            // zone to test and the case is dropped.
            if (!build_dbm(gen.random_zone(n, false), n, m.data())) continue;
            for_each_point(n, kQuarter, 5 * kUnit, [&](const Point& p) {
                double real[kMaxDim];
                // Grid coordinates are integers in fractions of a unit, so the division must be
                // done in double. Integer division would round points onto whole numbers and lose
                // the cases between them.
                for (uint32_t k = 0; k < n; ++k) real[k] = p[k] / double{kUnit};
                // A failed assertion leaves only the lambda, so the walk goes on to the next
                // point.
                ASSERT_EQ(dbm_contains_real_point(real, m.data(), n), in_dbm(p, m.data(), n));
                // The integer function can only be asked about whole valuations. Coordinates 1 to
                // 3 are read whatever n is, so Point must hold at least four entries.
                if (p[1] % kUnit == 0 && p[2] % kUnit == 0 && p[3] % kUnit == 0) {
                    int32_t whole[kMaxDim];
                    for (uint32_t k = 0; k < n; ++k) whole[k] = p[k] / kUnit;
                    ASSERT_EQ(dbm_contains_int_point(whole, m.data(), n), in_dbm(p, m.data(), n));
                }
            });
        }
    }
}

TEST(Point, StrictBoundsNeedTheToleranceBelowTheConstant) {
    Matrix below(4), upto(4);
    dbm_init_unconstrained(below.data(), 2);
    dbm_init_unconstrained(upto.data(), 2);
    ASSERT_TRUE(dbm_constrain(below.data(), 2, 1, 0, dbm_lt(3)));
    ASSERT_TRUE(dbm_constrain(upto.data(), 2, 1, 0, dbm_le(3)));
    const double at[] = {0, 3.0};
    // The tolerance is pinned between 1e-11 and 1e-9: a value 1e-11 under the strict bound still
    // counts as touching 3 and is refused, while one 1e-9 under it is accepted.
    const double just_below[] = {0, 3.0 - 1e-11};
    const double well_below[] = {0, 3.0 - 1e-9};
    const double just_above[] = {0, 3.0 + 1e-11};
    EXPECT_FALSE(dbm_contains_real_point(at, below.data(), 2));
    EXPECT_FALSE(dbm_contains_real_point(just_below, below.data(), 2));
    EXPECT_TRUE(dbm_contains_real_point(well_below, below.data(), 2));
    EXPECT_TRUE(dbm_contains_real_point(at, upto.data(), 2));
    EXPECT_TRUE(dbm_contains_real_point(just_above, upto.data(), 2));
}

TEST(Point, DifferencesBeyondTheEncodingAreOutside) {
    // Unconstrained upper bounds are (< 2^30 - 1); a larger difference must
    // not wrap around into the zone.
    Matrix m(9);
    dbm_init_unconstrained(m.data(), 3);
    // This is the largest whole value below the bound: 2^30 - 2 < 2^30 - 1.
    const int32_t inside[] = {0, (1 << 30) - 2, 0};
    const int32_t outside[] = {0, 1 << 30, 0};
    const int32_t far_apart[] = {0, 2000000000, 0};
    EXPECT_TRUE(dbm_contains_int_point(inside, m.data(), 3));
    EXPECT_FALSE(dbm_contains_int_point(outside, m.data(), 3));
    EXPECT_FALSE(dbm_contains_int_point(far_apart, m.data(), 3));
}

}  // namespace
