// Constraining and closing zones, checked against the brute-force oracle:
// every way of adding a set of constraints must find the same zone, the one
// the constraints describe, and must find and mark every empty zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/delay.h"
#include "dbm/intersection.h"
#include "dbm/properties.h"
#include "dbm/scratch.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/lane_widths.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

constexpr int kBox = 4 * kUnit;  // bounded zones lie in [0, 4]^k

Matrix unconstrained(uint32_t n) {
    Matrix m(n * n);
    dbm_init_unconstrained(m.data(), n);
    return m;
}

// The constraints written into the matrix without any closure.
Matrix raw_matrix(const Zone& zone, uint32_t n) {
    Matrix m = unconstrained(n);
    for (const Constraint& k : zone) m[k.i * n + k.j] = std::min(m[k.i * n + k.j], k.bound());
    return m;
}

bool contradicts_directly(const Matrix& raw, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (i != j && raw[j * n + i] <= dbm_bound_complement(raw[i * n + j])) return true;
    return false;
}

struct Route {
    const char* name;
    bool (*build)(const Zone&, uint32_t, Matrix&);
};

bool one_by_one(const Zone& zone, uint32_t n, Matrix& m) {
    m = unconstrained(n);
    return build_dbm(zone, n, m.data());
}

std::vector<dbm_constraint_t> triples(const Zone& zone) {
    std::vector<dbm_constraint_t> out;
    for (const Constraint& k : zone) out.push_back({k.i, k.j, k.bound()});
    return out;
}

bool all_at_once(const Zone& zone, uint32_t n, Matrix& m) {
    m = unconstrained(n);
    auto t = triples(zone);
    return dbm_constrain_many(m.data(), n, t.data(), static_cast<uint32_t>(t.size()));
}

bool through_index_table(const Zone& zone, uint32_t n, Matrix& m) {
    // Clock number c stands for matrix index n - 1 - c.
    std::vector<uint32_t> index(n);
    for (uint32_t c = 0; c < n; ++c) index[c] = n - 1 - c;
    auto t = triples(zone);
    for (dbm_constraint_t& k : t) {
        k.i = n - 1 - k.i;
        k.j = n - 1 - k.j;
    }
    m = unconstrained(n);
    return dbm_constrain_indexed(m.data(), n, index.data(), t.data(),
                                 static_cast<uint32_t>(t.size()));
}

// The unconstrained zone with the constraints written in, closed through
// the clocks they touched by close (dbm_close_touched, or the same with the
// reference clock last).
bool tightened_then_closed_by(const Zone& zone, uint32_t n, Matrix& m,
                              bool (*close)(dbm_bound_t*, uint32_t, const uint32_t*)) {
    m = unconstrained(n);
    std::vector<uint32_t> touched((n + 31) / 32, 0);
    for (const Constraint& k : zone) {
        if (!dbm_tighten(m.data(), n, k.i, k.j, k.bound(), touched.data())) return false;
    }
    return close(m.data(), n, touched.data());
}

bool tightened_then_closed(const Zone& zone, uint32_t n, Matrix& m) {
    return tightened_then_closed_by(zone, n, m, dbm_close_touched);
}

bool written_then_closed(const Zone& zone, uint32_t n, Matrix& m) {
    m = raw_matrix(zone, n);
    return dbm_close(m.data(), n);
}

bool intersected_halves(const Zone& zone, uint32_t n, Matrix& m) {
    const size_t half = zone.size() / 2;
    Zone first(zone.begin(), zone.begin() + half);
    Zone second(zone.begin() + half, zone.end());
    Matrix other;
    const bool first_ok = one_by_one(first, n, m);
    const bool second_ok = one_by_one(second, n, other);
    if (!first_ok) return false;
    // An empty second half carries the mark, which empties the result.
    return dbm_intersect(m.data(), other.data(), n) && second_ok;
}

const Route kRoutes[] = {
    {"one by one", one_by_one},
    {"all at once", all_at_once},
    {"through an index table", through_index_table},
    {"tightened then closed", tightened_then_closed},
    {"written then closed", written_then_closed},
    {"intersected halves", intersected_halves},
};

TEST(Constrain, EveryRouteFindsTheZoneTheConstraintsDescribe) {
    ZoneGenerator gen(20261214);
    int empty_through_closure_only = 0;
    int non_empty = 0;
    for (uint32_t n = 1; n <= kMaxDim; ++n) {
        const int cases = n == 4 ? 300 : 500;
        for (int c = 0; c < cases; ++c) {
            const Zone zone = gen.random_zone(n, true);
            const bool oracle_empty = !grid_has_point(n, zone, kBox);
            if (oracle_empty && !contradicts_directly(raw_matrix(zone, n), n)) {
                ++empty_through_closure_only;
            }
            non_empty += oracle_empty ? 0 : 1;
            Matrix reference;
            for (const Route& route : kRoutes) {
                SCOPED_TRACE(testing::Message() << route.name << ", n = " << n << ", case " << c);
                Matrix m;
                const bool ok = route.build(zone, n, m);
                ASSERT_EQ(ok, !oracle_empty);
                if (!ok) {
                    EXPECT_EQ(m[0], dbm_empty_mark);
                    EXPECT_TRUE(dbm_is_empty(m.data(), n));
                    continue;
                }
                ASSERT_TRUE(dbm_is_closed(m.data(), n));
                ASSERT_TRUE(dbm_is_valid(m.data(), n));
                if (reference.empty()) {
                    reference = m;
                    for_each_point(n, grid_step(n), kBox + kUnit, [&](const Point& p) {
                        ASSERT_EQ(in_dbm(p, m.data(), n), in_zone(p, zone));
                    });
                } else {
                    // The closed form is unique: equal zones, equal matrices.
                    ASSERT_EQ(m, reference);
                }
            }
        }
    }
    EXPECT_GT(empty_through_closure_only, 50);
    EXPECT_GT(non_empty, 500);
}

TEST(Constrain, CycleOfStrictDifferencesIsEmptyOnlyAfterClosure) {
    // x1 < x2 < x3 <= x1: no two constraints contradict each other directly.
    const Zone zone = {{1, 2, 0, true}, {2, 3, 0, true}, {3, 1, 0, false}};
    ASSERT_FALSE(contradicts_directly(raw_matrix(zone, 4), 4));
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Matrix m;
        EXPECT_FALSE(route.build(zone, 4, m));
        EXPECT_EQ(m[0], dbm_empty_mark);
    }
}

TEST(Constrain, StrictnessDecidesBetweenEqualClocksAndNone) {
    struct Case {
        dbm_bound_t forward;   // on x1 - x2
        dbm_bound_t backward;  // on x2 - x1
        bool non_empty;
    };
    const Case cases[] = {
        {dbm_le(3), dbm_le(-3), true},   // x1 - x2 == 3
        {dbm_lt(3), dbm_le(-3), false},  // sum (< 0)
        {dbm_le(3), dbm_lt(-3), false}, {dbm_lt(3), dbm_lt(-2), true},
        {dbm_le(2), dbm_le(-3), false},
    };
    for (const Case& c : cases) {
        Matrix m = unconstrained(3);
        ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 2, c.forward));
        EXPECT_EQ(dbm_constrain(m.data(), 3, 2, 1, c.backward), c.non_empty);
        EXPECT_EQ(m[0] == dbm_empty_mark, !c.non_empty);
    }
}

TEST(Constrain, BoundNoTighterThanTheEntryChangesNothing) {
    Matrix m = unconstrained(3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 1, 0, dbm_le(5)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 1, dbm_lt(1)));
    const Matrix before = m;
    EXPECT_TRUE(dbm_constrain(m.data(), 3, 1, 0, dbm_le(5)));
    EXPECT_TRUE(dbm_constrain(m.data(), 3, 2, 0, dbm_le(7)));  // implied: x2 < 6
    std::vector<uint32_t> touched(1, 0);
    EXPECT_TRUE(dbm_tighten(m.data(), 3, 1, 0, dbm_le(9), touched.data()));
    EXPECT_EQ(touched[0], 0u);
    dbm_constraint_t none[] = {{1, 0, dbm_le(5)}, {0, 1, dbm_le(0)}};
    EXPECT_TRUE(dbm_constrain_many(m.data(), 3, none, 2));
    EXPECT_EQ(m, before);
}

TEST(Constrain, EmptinessIsMarkedByEveryFailingOperation) {
    // x1 <= 2 and x1 - x2 >= 0 first, then constraints that only closure
    // through several clocks finds contradictory: x2 >= 3.
    Matrix base = unconstrained(3);
    ASSERT_TRUE(dbm_constrain(base.data(), 3, 1, 0, dbm_le(2)));

    Matrix m = base;
    std::vector<uint32_t> touched(1, 0);
    ASSERT_TRUE(dbm_tighten(m.data(), 3, 2, 1, dbm_le(0), touched.data()));
    ASSERT_TRUE(dbm_tighten(m.data(), 3, 0, 2, dbm_le(-3), touched.data()));
    EXPECT_FALSE(dbm_close_touched(m.data(), 3, touched.data()));
    EXPECT_EQ(m[0], dbm_empty_mark);

    m = base;
    touched[0] = 0;
    EXPECT_FALSE(dbm_tighten(m.data(), 3, 0, 1, dbm_lt(-2), touched.data()));
    EXPECT_EQ(m[0], dbm_empty_mark);

    m = base;
    dbm_constraint_t two[] = {{2, 1, dbm_le(0)}, {0, 2, dbm_le(-3)}};
    EXPECT_FALSE(dbm_constrain_many(m.data(), 3, two, 2));
    EXPECT_EQ(m[0], dbm_empty_mark);

    Matrix other = unconstrained(3);
    ASSERT_TRUE(dbm_constrain(other.data(), 3, 2, 1, dbm_le(0)));
    ASSERT_TRUE(dbm_constrain(other.data(), 3, 0, 2, dbm_le(-3)));
    m = base;
    EXPECT_FALSE(dbm_intersect(m.data(), other.data(), 3));
    EXPECT_EQ(m[0], dbm_empty_mark);

    m = base;
    EXPECT_FALSE(dbm_constrain_clock_equal(m.data(), 3, 1, 3));
    EXPECT_EQ(m[0], dbm_empty_mark);
    EXPECT_EQ(m[4], dbm_empty_mark);

    Matrix one = {dbm_lt_zero};
    EXPECT_FALSE(dbm_close(one.data(), 1));
    EXPECT_EQ(one[0], dbm_empty_mark);
}

TEST(Constrain, ClockEqualIsBothBounds) {
    ZoneGenerator gen(7);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 300; ++c) {
            Matrix m(n * n);
            if (!build_dbm(gen.random_zone(n, false), n, m.data())) continue;
            const uint32_t x = static_cast<uint32_t>(gen.uniform(1, static_cast<int>(n) - 1));
            const int32_t v = gen.uniform(0, 4);
            Matrix expected = m;
            const bool ok = dbm_constrain(expected.data(), n, x, 0, dbm_le(v)) &&
                            dbm_constrain(expected.data(), n, 0, x, dbm_le(-v));
            ASSERT_EQ(dbm_constrain_clock_equal(m.data(), n, x, v), ok);
            if (ok) {
                ASSERT_EQ(m, expected);
            } else {
                EXPECT_EQ(m[0], dbm_empty_mark);
                EXPECT_EQ(m[x * n + x], dbm_empty_mark);
            }
        }
    }
}

// Upper bounds on several clocks at once, with and without a delay first,
// must leave exactly the matrix (or the emptiness) of adding them one after
// another; clocks repeat, bounds may be loose, tight or contradicting.
TEST(Constrain, UpperBoundsAtOnceAreThoseAddedOneByOne) {
    ZoneGenerator gen(1403);
    int empty = 0;
    for (uint32_t n = 2; n <= 12; ++n) {
        for (int c = 0; c < 400; ++c) {
            Matrix zone(n * n);
            if (!build_dbm(gen.random_zone(n, gen.uniform(0, 1) == 0), n, zone.data())) continue;
            const uint32_t count = static_cast<uint32_t>(gen.uniform(0, 7));
            std::vector<uint32_t> clocks(count);
            std::vector<dbm_bound_t> bounds(count);
            for (uint32_t k = 0; k < count; ++k) {
                clocks[k] = static_cast<uint32_t>(gen.uniform(1, static_cast<int>(n) - 1));
                bounds[k] = dbm_bound(gen.uniform(-1, 6), gen.uniform(0, 1) == 0);
            }
            for (const bool delay : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "n = " << n << ", case " << c << (delay ? ", after a delay" : ""));
                Matrix expected = zone;
                if (delay) dbm_future(expected.data(), n);
                bool ok = true;
                for (uint32_t k = 0; k < count && ok; ++k) {
                    ok = dbm_constrain(expected.data(), n, clocks[k], 0, bounds[k]);
                }
                Matrix m = zone;
                const bool result = delay ? dbm_delay_within_upper_bounds(
                                                m.data(), n, clocks.data(), bounds.data(), count)
                                          : dbm_constrain_upper_bounds(m.data(), n, clocks.data(),
                                                                       bounds.data(), count);
                ASSERT_EQ(result, ok);
                if (ok) {
                    ASSERT_EQ(m, expected);
                } else {
                    EXPECT_EQ(m[0], dbm_empty_mark);
                    ++empty;
                }
            }
        }
    }
    EXPECT_GT(empty, 100);
}

// One bound repaired by the pair closure must leave exactly the matrix (or
// the emptiness) of the full closure, on every lane width and at the
// dimensions where a row fills its lanes or ends in a group overlapping the
// one before.
TEST(Constrain, OneBoundGivesTheFullClosure) {
    on_each_lane_width([] {
        ZoneGenerator gen(1512);
        int tightened = 0;
        int empty = 0;
        for (uint32_t n = 3; n <= 14; ++n) {
            for (int c = 0; c < 200; ++c) {
                Matrix zone(n * n);
                while (!build_dbm(gen.random_zone(n, gen.uniform(0, 1) == 0), n, zone.data())) {
                }
                const uint32_t i = static_cast<uint32_t>(gen.uniform(0, static_cast<int>(n) - 1));
                const uint32_t j = static_cast<uint32_t>(gen.uniform(0, static_cast<int>(n) - 1));
                if (i == j) continue;
                // Mostly tighter than the entry, sometimes enough to empty the zone.
                const dbm_bound_t current = zone[i * n + j];
                const dbm_bound_t bound =
                    current == dbm_infinity ? dbm_bound(gen.uniform(-4, 6), gen.uniform(0, 1) == 0)
                                            : current - gen.uniform(-1, 10);
                SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
                Matrix expected = zone;
                dbm_bound_t& entry = expected[i * n + j];
                if (bound < entry) ++tightened;
                entry = std::min(entry, bound);
                const bool ok = dbm_close(expected.data(), n);
                Matrix m = zone;
                ASSERT_EQ(dbm_constrain(m.data(), n, i, j, bound), ok);
                if (ok) {
                    ASSERT_EQ(m, expected);
                } else {
                    EXPECT_EQ(m[0], dbm_empty_mark);
                    ++empty;
                }
            }
        }
        EXPECT_GT(tightened, 1000);
        EXPECT_GT(empty, 50);
    });
}

// The closures, through every clock and through the clocks of tightened
// entries (in order, or with the reference clock last, as a decoded zone is
// closed), on every lane width: the shortest paths of the definition, or
// empty exactly when some cycle is negative, for dimensions where rows fill
// their lanes, fall short of them or end in an overlapping or a partial group
// (sixteen lanes from 17 clocks on).
TEST(Constrain, ClosuresAreTheShortestPathsOnEveryLaneWidth) {
    on_each_lane_width([] {
        ZoneGenerator gen(20261215);
        int empty = 0;
        for (uint32_t n : {2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u, 11u, 12u, 13u,
                           14u, 16u, 17u, 24u, 31u, 32u, 33u, 44u, 50u, 64u, 67u}) {
            for (int c = 0; c < (n <= 16 ? 150 : 40); ++c) {
                SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
                const Zone zone = gen.random_zone(n, gen.uniform(0, 1) == 0);
                const Matrix raw = raw_matrix(zone, n);
                Matrix expected = raw;
                for (uint32_t k = 0; k < n; ++k)
                    for (uint32_t i = 0; i < n; ++i)
                        for (uint32_t j = 0; j < n; ++j) {
                            const dbm_bound_t ik = expected[i * n + k];
                            const dbm_bound_t kj = expected[k * n + j];
                            if (ik == dbm_infinity || kj == dbm_infinity) continue;
                            expected[i * n + j] =
                                std::min(expected[i * n + j], dbm_bound_add_finite(ik, kj));
                        }
                bool negative = false;
                for (uint32_t i = 0; i < n; ++i) negative |= expected[i * n + i] < dbm_le_zero;
                empty += negative ? 1 : 0;

                Matrix all = raw;
                ASSERT_EQ(dbm_close(all.data(), n), !negative);
                if (!negative) ASSERT_EQ(all, expected);

                Matrix touched_only;
                ASSERT_EQ(tightened_then_closed(zone, n, touched_only), !negative);
                if (!negative) ASSERT_EQ(touched_only, expected);

                Matrix reference_last;
                ASSERT_EQ(tightened_then_closed_by(zone, n, reference_last,
                                                   dbm_close_touched_reference_last),
                          !negative);
                if (!negative) ASSERT_EQ(reference_last, expected);
            }
        }
        EXPECT_GT(empty, 100);
    });
}

TEST(Constrain, ClosurePairWithTwoClocksChangesNothingElse) {
    Matrix m = unconstrained(2);
    m[1] = dbm_le(-2);
    const Matrix before = m;
    dbm_close_pair(m.data(), 2, 0, 1);
    EXPECT_EQ(m, before);
}

TEST(Constrain, MatricesOfDimensionZeroAreNeverRead) {
    // A null matrix would fault under the sanitizer on any access.
    dbm_init_unconstrained(nullptr, 0);
    EXPECT_TRUE(dbm_close(nullptr, 0));
    EXPECT_FALSE(dbm_is_empty(nullptr, 0));
    EXPECT_TRUE(dbm_is_valid(nullptr, 0));
    EXPECT_TRUE(dbm_is_unconstrained(nullptr, 0));
    EXPECT_TRUE(dbm_is_closed(nullptr, 0));
    EXPECT_TRUE(dbm_close_touched(nullptr, 0, nullptr));
}

TEST(Constrain, LargeZonesUseScratchBeyondTheInlineSize) {
    // 300 clocks: the touched-clock bit string no longer fits inline.
    const uint32_t n = 300;
    std::vector<dbm_constraint_t> chain;
    for (uint32_t x = 1; x + 1 < n; ++x) chain.push_back({x + 1, x, dbm_lt(-1)});  // x' < x - 1
    chain.push_back({1, 0, dbm_le(400)});
    Matrix m = unconstrained(n);
    ASSERT_TRUE(dbm_constrain_many(m.data(), n, chain.data(), static_cast<uint32_t>(chain.size())));
    EXPECT_TRUE(dbm_is_closed(m.data(), n));
    EXPECT_EQ(m[(n - 1) * n], dbm_lt(400 - 298));  // x_299 < x_1 - 298 <= 102

    chain.back() = {1, n - 1, dbm_le(0)};  // x_1 <= x_299: a cycle through every clock
    m = unconstrained(n);
    EXPECT_FALSE(
        dbm_constrain_many(m.data(), n, chain.data(), static_cast<uint32_t>(chain.size())));
    EXPECT_EQ(m[0], dbm_empty_mark);
}

}  // namespace
