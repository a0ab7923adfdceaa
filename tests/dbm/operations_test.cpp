// Delay, updates and freeing, checked point by point against their meaning
// on the input zone: p is in the result exactly when some related point is in
// the input. Every result must also be closed, or stored zones that are equal
// would be told apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "dbm/closure.h"
#include "dbm/delay.h"
#include "dbm/free_clock.h"
#include "dbm/properties.h"
#include "dbm/unconstrained.h"
#include "dbm/update.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

// Inputs lie within 0 to 4 and v adds at most 2, so 6 units leave room for the image of an
// assignment or shift.
constexpr int kBox = 6 * kUnit;

// What an operation is applied with, and how the oracle looks at the input.
struct Context {
    uint32_t n;
    uint32_t x;
    uint32_t y;
    int32_t v;
    // Answers false for points outside the box or off the search grid, so the searches may ask
    // about any point.
    std::function<bool(const Point&)> in;  // membership in the input zone
    int step;                              // grid of the existential searches
};

struct Operation {
    const char* name;
    // With y equal to x these operations are skipped; at n = 2 there is only one clock, so that is
    // the case there.
    bool uses_y;
    // Both members are plain function pointers, so the lambdas in the table cannot capture and get
    // all they need through the Context.
    void (*apply)(dbm_bound_t*, const Context&);
    // Whether p is in the result.
    bool (*holds)(const Point&, const Context&);
};

Point with(const Point& p, uint32_t x, int value) {
    Point q = p;
    q[x] = value;
    return q;
}

// Index 0 is the reference clock and does not move with time. Coordinates from n on are left alone
// too, since the membership table reads them even for small n. A negative delay goes back in time.
Point delayed(const Point& p, uint32_t n, int delay) {
    Point q = p;
    for (uint32_t k = 1; k < n; ++k) q[k] += delay;
    return q;
}

// Both ends are tried, and from > to finds nothing. When from is a clock's own value, it must lie
// on the search grid, or the search would step past all tabled points.
bool some_value_of_x(const Point& p, const Context& c, int from, int to) {
    for (int t = from; t <= to; t += c.step)
        if (c.in(with(p, c.x, t))) return true;
    return false;
}

// Each holds asks for a point of the input that the operation takes to p. A shift has one
// candidate: for v = 2 and x at 5 units, it looks at 3. Assignments and freeing forget the old
// value of x, so they search for it: freeing the upper bounds looks from 0 to x, freeing the lower
// ones from x to the end of the box.
const Operation kOperations[] = {
    {"future", false, [](dbm_bound_t* d, const Context& c) { dbm_future(d, c.n); },
     [](const Point& p, const Context& c) {
         // Time can be wound back no further than the smallest clock allows, or that clock would
         // become negative: from (3, 5) units by at most 3.
         int lowest = kBox;
         for (uint32_t k = 1; k < c.n; ++k) lowest = std::min(lowest, p[k]);
         return exists_value(c.step, lowest, [&](int t) { return c.in(delayed(p, c.n, -t)); });
     }},
    {"past", false, [](dbm_bound_t* d, const Context& c) { dbm_past(d, c.n, 1); },
     [](const Point& p, const Context& c) {
         return exists_value(c.step, kBox, [&](int t) { return c.in(delayed(p, c.n, t)); });
     }},
    {"x := |v|", false,
     [](dbm_bound_t* d, const Context& c) { dbm_assign_clock(d, c.n, c.x, std::abs(c.v)); },
     [](const Point& p, const Context& c) {
         // v can be as low as -2 but a clock is set to a non-negative value, so apply and holds
         // both use the absolute value.
         return p[c.x] == std::abs(c.v) * kUnit && some_value_of_x(p, c, 0, kBox);
     }},
    {"x := y", true, [](dbm_bound_t* d, const Context& c) { dbm_copy_clock(d, c.n, c.x, c.y); },
     [](const Point& p, const Context& c) {
         return p[c.x] == p[c.y] && some_value_of_x(p, c, 0, kBox);
     }},
    {"x := x + v", false,
     [](dbm_bound_t* d, const Context& c) { dbm_shift_clock(d, c.n, c.x, c.v); },
     [](const Point& p, const Context& c) { return c.in(with(p, c.x, p[c.x] - c.v * kUnit)); }},
    {"x := y + v", true,
     [](dbm_bound_t* d, const Context& c) { dbm_assign_clock_sum(d, c.n, c.x, c.y, c.v); },
     [](const Point& p, const Context& c) {
         return p[c.x] == p[c.y] + c.v * kUnit && some_value_of_x(p, c, 0, kBox);
     }},
    {"free x", false, [](dbm_bound_t* d, const Context& c) { dbm_free_clock(d, c.n, c.x); },
     [](const Point& p, const Context& c) { return some_value_of_x(p, c, 0, kBox); }},
    {"free upper bounds of x", false,
     [](dbm_bound_t* d, const Context& c) { dbm_free_upper(d, c.n, c.x); },
     [](const Point& p, const Context& c) { return some_value_of_x(p, c, 0, p[c.x]); }},
    {"free lower bounds of x", false,
     [](dbm_bound_t* d, const Context& c) { dbm_free_lower(d, c.n, c.x); },
     [](const Point& p, const Context& c) { return some_value_of_x(p, c, p[c.x], kBox); }},
};

// Draws zones until one is not empty, so it never returns false and callers can ignore the result.
// The matrix is sized here, before build_dbm writes through the bare pointer.
bool random_non_empty(ZoneGenerator& gen, uint32_t n, Matrix& m) {
    m.assign(n * n, 0);
    for (;;) {
        if (build_dbm(gen.random_zone(n, true), n, m.data())) return true;
    }
}

TEST(Operations, EveryResultIsTheImageOfTheInputZone) {
    ZoneGenerator gen(42);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        // A third clock multiplies the number of points to check, so there are fewer cases at n =
        // 4.
        const int cases = n == 4 ? 40 : 120;
        for (int c = 0; c < cases; ++c) {
            Matrix zone;
            random_non_empty(gen, n, zone);
            const uint32_t x = static_cast<uint32_t>(gen.uniform(1, static_cast<int>(n) - 1));
            uint32_t y = static_cast<uint32_t>(gen.uniform(1, static_cast<int>(n) - 1));
            // Picks a neighbour that is a valid clock: 2 for x = 1, otherwise x - 1. At n = 2
            // there is no second clock and y stays equal to x.
            if (n > 2 && y == x) y = x == 1 ? 2 : x - 1;
            const int32_t v = gen.uniform(-2, 2);
            // Membership in the input, tabled on the grid of the searches (half
            // the step of the points checked); the input lies in [0, 4]^k.
            const int step = coarse_step(n);
            // Strict bounds can leave a witness only between the points checked: 0 < t < step has
            // no multiple of step in it, but it has step / 2.
            const int fine = step / 2;
            // Both ends of the box count, hence the + 1: a fine step of half a unit gives 12 + 1 =
            // 13 values for a coordinate.
            const int side = kBox / fine + 1;
            std::vector<char> table(static_cast<size_t>(side * side * side), 0);
            const auto slot = [&](const Point& p) {
                // For side 13, the point 1, 2, 0 in fine steps lands in slot 1 + 13 * 2 = 27.
                // Three coordinates are read whatever n is, so the unused ones must hold the same
                // values when the table is filled and when it is read.
                return static_cast<size_t>(p[1] / fine +
                                           side * (p[2] / fine + side * (p[3] / fine)));
            };
            for_each_point(n, fine, kBox, [&](const Point& p) {
                table[slot(p)] = in_dbm(p, zone.data(), n) ? 1 : 0;
            });
            const Context context{n,
                                  x,
                                  y,
                                  v,
                                  [&](const Point& p) {
                                      // This has to come before the lookup: a point outside the
                                      // box could index past the table, and one off the grid would
                                      // be rounded to the slot of another point.
                                      for (uint32_t k = 1; k < n; ++k)
                                          if (p[k] < 0 || p[k] > kBox || p[k] % fine != 0)
                                              return false;
                                      return table[slot(p)] != 0;
                                  },
                                  fine};
            for (const Operation& op : kOperations) {
                if (op.uses_y && y == x) continue;
                SCOPED_TRACE(testing::Message() << op.name << ", n = " << n << ", x = " << x
                                                << ", y = " << y << ", v = " << v);
                Matrix result = zone;
                op.apply(result.data(), context);
                ASSERT_TRUE(dbm_is_closed(result.data(), n));
                // The input has a point and each operation takes it somewhere, so an empty result
                // is wrong.
                ASSERT_FALSE(dbm_is_empty(result.data(), n));
                for_each_point(n, step, kBox, [&](const Point& p) {
                    // Equality checks both directions: no point without a source is let in, and no
                    // image of an input point is lost.
                    ASSERT_EQ(in_dbm(p, result.data(), n), op.holds(p, context))
                        << "at (" << p[1] << ", " << p[2] << ", " << p[3] << ")/8";
                });
            }
        }
    }
}

TEST(Operations, FreeingAllBoundsIsFreeingEachClock) {
    ZoneGenerator gen(5);
    for (uint32_t n = 1; n <= kMaxDim; ++n) {
        for (int c = 0; c < 100; ++c) {
            Matrix zone;
            random_non_empty(gen, n, zone);
            Matrix all = zone;
            Matrix each = zone;
            dbm_free_all_upper(all.data(), n);
            // At n = 1 this loop does nothing, so the bulk version must leave the matrix as it
            // was.
            for (uint32_t x = 1; x < n; ++x) dbm_free_upper(each.data(), n, x);
            ASSERT_EQ(all, each);
            EXPECT_TRUE(dbm_is_free_all_upper(all.data(), n));
            EXPECT_TRUE(dbm_is_unbounded(all.data(), n));

            all = zone;
            each = zone;
            dbm_free_all_lower(all.data(), n);
            for (uint32_t x = 1; x < n; ++x) dbm_free_lower(each.data(), n, x);
            ASSERT_EQ(all, each);
            EXPECT_EQ(dbm_test_free_all_lower(all.data(), n), 0u);
            EXPECT_TRUE(dbm_is_closed(all.data(), n));
        }
    }
}

TEST(Operations, FreeBoundTestsPointAtTheFirstConstraint) {
    Matrix m(9);
    dbm_init_unconstrained(m.data(), 3);
    EXPECT_TRUE(dbm_is_free_all_upper(m.data(), 3));
    EXPECT_EQ(dbm_test_free_all_lower(m.data(), 3), 0u);
    m[1] = dbm_le(-2);  // only (0, 1) differs from (0, 0)
    // The column is in the upper 16 bits and the row in the lower ones, so (0, 1) gives 1 << 16 =
    // 65536, which differs from the 0 that stands for no constraint.
    EXPECT_EQ(dbm_test_free_all_lower(m.data(), 3), 65536u);
    EXPECT_TRUE(dbm_is_free_all_upper(m.data(), 3));
    m[1] = dbm_le_zero;
    m[2 * 3 + 1] = dbm_le(4);  // (2, 1)
    // Row 0 passes again, and (2, 1) is found because its <= 4 differs from the unbounded (2, 0).
    EXPECT_EQ(dbm_test_free_all_lower(m.data(), 3), (1u << 16) | 2);
    // The finite (2, 1) limits x2 from above relative to x1, whereas the changed (0, 1) before was
    // purely a lower bound and left this test true.
    EXPECT_FALSE(dbm_is_free_all_upper(m.data(), 3));
    m[0] = dbm_empty_mark;
    EXPECT_FALSE(dbm_is_free_all_upper(m.data(), 3));
}

// An assignment copies row 0 and column 0 into the clock's row and column,
// shifted by the value; on zones wider than the grid oracle reaches, where
// the copies go several bounds at a time, each entry must still be its sum.
TEST(Operations, AssignmentIsTheSumOfRowAndColumnZero) {
    ZoneGenerator gen(2026);
    for (uint32_t n = 2; n <= 14; ++n) {
        for (int c = 0; c < 40; ++c) {
            Matrix zone;
            random_non_empty(gen, n, zone);
            const uint32_t x = static_cast<uint32_t>(gen.uniform(1, static_cast<int>(n) - 1));
            const int32_t value = gen.uniform(0, 1) == 0 ? 0 : gen.uniform(1, 5);
            SCOPED_TRACE(testing::Message() << "n = " << n << ", x = " << x << ", value = " << value);
            Matrix expected = zone;
            // These two entries must be set first, as the loop adds them to the others. With value
            // 3 and (0, k) at <= -1, entry (x, k) becomes <= 2. At k = x the sum is value - value,
            // so the diagonal comes out as <= 0 without an exception.
            expected[x * n] = dbm_le(value);
            expected[x] = dbm_le(-value);
            for (uint32_t k = 1; k < n; ++k) {
                expected[x * n + k] = dbm_bound_add(expected[k], expected[x * n]);
                expected[k * n + x] = dbm_bound_add(expected[k * n], expected[x]);
            }
            Matrix m = zone;
            dbm_assign_clock(m.data(), n, x, value);
            ASSERT_EQ(m, expected);
        }
    }
}

TEST(Operations, UpdatesThatChangeNothing) {
    ZoneGenerator gen(11);
    Matrix zone;
    random_non_empty(gen, 4, zone);
    Matrix m = zone;
    // The three calls run on the same matrix, so one comparison at the end covers x2 := x2 + 0, x3
    // := x3 + 0 and x1 := x1.
    dbm_assign_clock_sum(m.data(), 4, 2, 2, 0);
    dbm_shift_clock(m.data(), 4, 3, 0);
    dbm_copy_clock(m.data(), 4, 1, 1);
    EXPECT_EQ(m, zone);
}

TEST(Operations, PastLeavesClocksAlreadyFreeBelow) {
    // x2 >= 3 and x1 <= x2 - 1: going back in time, x1 stays at x1 >= 0 and
    // x2 falls only as far as x1 + 1.
    Matrix m(9);
    dbm_init_unconstrained(m.data(), 3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 0, 2, dbm_le(-3)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 2, dbm_le(-1)));
    ASSERT_EQ(m[1], dbm_le_zero);
    dbm_past(m.data(), 3, 1);
    EXPECT_EQ(m[1], dbm_le_zero);
    // The bound of x2 loosens from -3 to -1, not to 0: x1 - x2 <= -1 survives the delay, so x2 >=
    // x1 + 1 >= 1. From (2, 3) time can go back by 2, to (0, 1).
    EXPECT_EQ(m[2], dbm_le(-1));
}

}  // namespace
