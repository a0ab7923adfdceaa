// Relaxing strict bounds: the result must be the closure of the relaxed
// constraints, not merely a matrix with bit 0 set.

#include <gtest/gtest.h>

#include <vector>

#include "dbm/closure.h"
#include "dbm/properties.h"
#include "dbm/relaxation.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

TEST(Relaxation, RelaxAllIsTheTopologicalClosure) {
    ZoneGenerator gen(8);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 200; ++c) {
            Zone zone = gen.random_zone(n, true);
            Matrix m(n * n);
            // Empty zones have to be skipped: x < 3 with x >= 3 holds no point, but its relaxed
            // constraints hold 3, so the comparison below would not apply.
            if (!build_dbm(zone, n, m.data())) continue;
            dbm_relax_all(m.data(), n);
            ASSERT_TRUE(dbm_is_closed(m.data(), n));
            // The constraints are relaxed only after the matrix was built from the strict ones.
            // The oracle then judges points by the relaxed list, independently of the matrix code.
            for (Constraint& k : zone) k.strict = false;
            for_each_point(n, grid_step(n), 5 * kUnit, [&](const Point& p) {
                ASSERT_EQ(in_dbm(p, m.data(), n), in_zone(p, zone));
            });
        }
    }
}

TEST(Relaxation, RelaxingAColumnOrRowIsClosingItsRelaxedBounds) {
    ZoneGenerator gen(9);
    int kept_strict = 0;
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 400; ++c) {
            Matrix m(n * n);
            // About half the zones are drawn with the other setting of random_zone, so that
            // infinite bounds can occur as well.
            if (!build_dbm(gen.random_zone(n, gen.uniform(0, 1) == 0), n, m.data())) continue;
            const uint32_t k = static_cast<uint32_t>(gen.uniform(0, static_cast<int>(n) - 1));
            for (bool column : {true, false}) {
                Matrix expected = m;
                for (uint32_t t = 0; t < n; ++t) {
                    dbm_bound_t& b = column ? expected[t * n + k] : expected[k * n + t];
                    // Setting the lowest bit turns < c into <= c. Infinity is left alone, since
                    // changing its bits would make it a different value.
                    if (b != dbm_infinity) b |= 1;
                }
                // Relaxing bounds cannot empty a zone, so this closure has to succeed.
                ASSERT_TRUE(dbm_close(expected.data(), n));
                Matrix relaxed = m;
                if (column) {
                    dbm_relax_column(relaxed.data(), n, k);
                } else {
                    dbm_relax_row(relaxed.data(), n, k);
                }
                // Every entry is compared, including those outside the relaxed column or row,
                // which closing may also loosen or keep.
                ASSERT_EQ(relaxed, expected) << (column ? "column " : "row ") << k;
                for (uint32_t t = 0; t < n; ++t) {
                    const uint32_t at = column ? t * n + k : k * n + t;
                    // Counts finite bounds that stay strict because a path through other entries
                    // still implies them. With column 0 relaxed, x1 - x2 < 1 and x2 <= 2 still
                    // give x1 < 3, so x1 <= 3 would not be closed.
                    kept_strict += m[at] != dbm_infinity && dbm_bound_is_strict(relaxed[at]);
                }
            }
        }
    }
    EXPECT_GT(kept_strict, 20);  // the path that keeps a bound strict is exercised
}

}  // namespace
