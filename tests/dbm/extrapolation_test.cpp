// Extrapolations: the result must contain the input (anything else loses
// states and answers safety questions wrongly), stay closed (or equal zones
// are stored twice), and for the maximal-constant forms add only valuations
// that the clock constraints of the model cannot tell from the input's.

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/delay.h"
#include "dbm/extrapolation.h"
#include "dbm/intersection.h"
#include "dbm/properties.h"
#include "dbm/relation.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/lane_widths.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;
using Constants = std::vector<int32_t>;

// Maximal constants are at most 4: one unit more meets every region.
constexpr int kRegionBox = 5 * kUnit;

// Zones with constants up to 6, so that they reach beyond the maximal
// constants, and with clocks that may be unbounded.
Matrix random_zone(ZoneGenerator& gen, uint32_t n) {
    Matrix m(n * n);
    for (;;) {
        Zone zone = gen.random_zone(n, gen.uniform(0, 2) != 0);
        for (Constraint& k : zone) k.c = k.c * 3 / 2;
        if (build_dbm(zone, n, m.data())) return m;
    }
}

Constants random_constants(ZoneGenerator& gen, uint32_t n) {
    Constants m(n);
    m[0] = 0;
    for (uint32_t x = 1; x < n; ++x) {
        m[x] = gen.uniform(0, 5) == 0 ? dbm_no_max_constant : gen.uniform(0, 4);
    }
    return m;
}

// The region of a valuation with respect to the constants, as constraints:
// a clock above its constant (or without one) is only known to be beyond it;
// the others keep their integer part, whether they are integers, and the
// order of their fractional parts.
Zone region_of(const Point& p, uint32_t n, const Constants& max) {
    Zone region;
    std::vector<bool> beyond(n, false);
    for (uint32_t x = 1; x < n; ++x) {
        beyond[x] = !dbm_has_max_constant(max[x]) || p[x] > max[x] * kUnit;
        const int whole = p[x] / kUnit;
        if (beyond[x]) {
            if (dbm_has_max_constant(max[x])) region.push_back({0, x, -max[x], true});
        } else if (p[x] % kUnit == 0) {
            region.push_back({x, 0, whole, false});
            region.push_back({0, x, -whole, false});
        } else {
            region.push_back({x, 0, whole + 1, true});
            region.push_back({0, x, -whole, true});
        }
    }
    for (uint32_t a = 1; a < n; ++a) {
        for (uint32_t b = 1; b < n; ++b) {
            if (a == b || beyond[a] || beyond[b]) continue;
            // x_a - x_b against the difference d of the integer parts: below d,
            // d itself, or between d and d + 1 (the pair (b, a) adds the rest).
            const int d = p[a] / kUnit - p[b] / kUnit;
            const int fa = p[a] % kUnit;
            const int fb = p[b] % kUnit;
            if (fa < fb) region.push_back({a, b, d, true});
            if (fa == fb) region.push_back({a, b, d, false});
            if (fa > fb) region.push_back({a, b, d + 1, true});
        }
    }
    return region;
}

// Points of one region share this key: per clock beyond or integer part and
// integrality, and the rank of its fractional part among the clocks not beyond.
uint64_t region_key(const Point& p, uint32_t n, const Constants& max) {
    uint64_t key = 0;
    for (uint32_t x = 1; x < n; ++x) {
        const bool beyond = !dbm_has_max_constant(max[x]) || p[x] > max[x] * kUnit;
        uint64_t rank = 0;
        if (!beyond) {
            for (uint32_t y = 1; y < n; ++y) {
                const bool y_beyond = !dbm_has_max_constant(max[y]) || p[y] > max[y] * kUnit;
                rank += !y_beyond && p[y] % kUnit < p[x] % kUnit;
            }
        }
        const uint64_t clock = beyond ? 0 : 1 + 2 * (p[x] / kUnit) + (p[x] % kUnit == 0);
        key = (key << 16) | (clock << 4) | rank;
    }
    return key;
}

// Every valuation of the result must share its region with one of the
// input: then no guard or invariant up to the constants tells them apart.
void expect_within_regions_of(const Matrix& input, const Matrix& result, uint32_t n,
                              const Constants& max) {
    std::unordered_set<uint64_t> met;
    for_each_point(n, kQuarter, kRegionBox, [&](const Point& p) {
        if (!in_dbm(p, result.data(), n) || !met.insert(region_key(p, n, max)).second) return;
        Matrix region(n * n);
        ASSERT_TRUE(build_dbm(region_of(p, n, max), n, region.data()));
        ASSERT_TRUE(dbm_intersects(region.data(), input.data(), n))
            << "(" << p[1] << ", " << p[2] << ", " << p[3] << ")/8 is in no region of the input";
    });
}

TEST(Extrapolation, ResultsContainTheInputAndStayClosed) {
    ZoneGenerator gen(2026);
    int changed = 0;
    for (uint32_t n = 1; n <= kMaxDim; ++n) {
        for (int c = 0; c < (n == 4 ? 150 : 400); ++c) {
            const Matrix input = random_zone(gen, n);
            const Constants max = random_constants(gen, n);
            Constants lower = random_constants(gen, n);
            const Constants upper = random_constants(gen, n);
            for (uint32_t x = 0; x < n; ++x)
                if (!dbm_has_max_constant(upper[x])) lower[x] = dbm_no_max_constant;
            struct Result {
                const char* name;
                Matrix m;
            };
            Result results[] = {
                {"max", input}, {"diagonal max", input}, {"lu", input}, {"diagonal lu", input}};
            dbm_extrapolate_max(results[0].m.data(), n, max.data());
            dbm_extrapolate_diagonal_max(results[1].m.data(), n, max.data());
            dbm_extrapolate_lu(results[2].m.data(), n, lower.data(), upper.data());
            dbm_extrapolate_diagonal_lu(results[3].m.data(), n, lower.data(), upper.data());
            for (const Result& r : results) {
                SCOPED_TRACE(testing::Message() << r.name << ", n = " << n << ", case " << c);
                ASSERT_TRUE(dbm_is_closed(r.m.data(), n));
                ASSERT_TRUE(dbm_is_valid(r.m.data(), n));
                ASSERT_TRUE(dbm_is_subset(input.data(), r.m.data(), n));
                changed += r.m != input;
            }
            // The diagonal forms are the coarser ones.
            ASSERT_TRUE(dbm_is_subset(results[0].m.data(), results[1].m.data(), n));
            ASSERT_TRUE(dbm_is_subset(results[2].m.data(), results[3].m.data(), n));
            {
                SCOPED_TRACE("max");
                expect_within_regions_of(input, results[0].m, n, max);
            }
            {
                SCOPED_TRACE("diagonal max");
                expect_within_regions_of(input, results[1].m, n, max);
            }
        }
    }
    EXPECT_GT(changed, 500);
}

TEST(Extrapolation, EqualLowerAndUpperConstantsAreTheMaximalConstants) {
    ZoneGenerator gen(77);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 300; ++c) {
            const Matrix input = random_zone(gen, n);
            const Constants max = random_constants(gen, n);
            Matrix by_max = input, by_lu = input;
            dbm_extrapolate_max(by_max.data(), n, max.data());
            dbm_extrapolate_lu(by_lu.data(), n, max.data(), max.data());
            ASSERT_EQ(by_lu, by_max);
            by_max = input;
            by_lu = input;
            dbm_extrapolate_diagonal_max(by_max.data(), n, max.data());
            dbm_extrapolate_diagonal_lu(by_lu.data(), n, max.data(), max.data());
            ASSERT_EQ(by_lu, by_max);
        }
    }
}

// The diagonal forms by their definition: every bound they drop is dropped,
// then the whole matrix is closed again through the clocks with a constant.
void loosen_then_close_lu(Matrix& m, uint32_t n, const Constants& lower, const Constants& upper) {
    auto beyond = [](dbm_bound_t b, int32_t c) { return dbm_bound_constant(b) < -c; };
    bool changed = false;
    for (uint32_t i = 1; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            dbm_bound_t& b = m[i * n + j];
            if (j == i) continue;
            if (beyond(m[i], lower[i])) {
                b = dbm_infinity;
            } else if (dbm_bound_constant(b) > lower[i] || beyond(m[j], upper[j])) {
                changed |= b != dbm_infinity;
                b = dbm_infinity;
            }
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        if (beyond(m[i], upper[i])) m[i] = upper[i] < 0 ? dbm_le_zero : dbm_lt(-upper[i]);
    }
    if (changed) dbm_close_bounded_clocks(m.data(), n, lower.data(), upper.data());
}

// The definition of the fused form: the delay (when asked), the upper
// bounds one by one, then the diagonal extrapolation; false when the bounds
// leave the zone empty.
bool delayed_within_bounds_then_lu(const Matrix& input, uint32_t n, bool delay,
                                   const std::vector<dbm_bound_t>& bounds, const Constants& lower,
                                   const Constants& upper, Matrix& expected) {
    expected = input;
    if (delay) dbm_future(expected.data(), n);
    for (uint32_t x = 1; x < n; ++x) {
        if (bounds[x] != dbm_infinity && !dbm_constrain(expected.data(), n, x, 0, bounds[x])) {
            return false;
        }
    }
    loosen_then_close_lu(expected, n, lower, upper);
    return true;
}

void loosen_then_close_max(Matrix& m, uint32_t n, const Constants& max) {
    bool changed = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm_bound_constant(m[i]) < -max[i]) {
            m[i * n] = dbm_infinity;
            m[i] = max[i] < 0 ? dbm_le_zero : dbm_lt(-max[i]);
            for (uint32_t j = 1; j < n; ++j) {
                if (j == i) continue;
                m[i * n + j] = dbm_infinity;
                changed |= m[j * n + i] != dbm_infinity;
                m[j * n + i] = dbm_infinity;
            }
            continue;
        }
        for (uint32_t j = 0; j < n; ++j) {
            dbm_bound_t& b = m[i * n + j];
            if (j != i && b != dbm_infinity && dbm_bound_constant(b) > max[i]) {
                b = dbm_infinity;
                changed = true;
            }
        }
    }
    if (changed) dbm_close_bounded_clocks(m.data(), n, max.data(), max.data());
}

// The diagonal forms close only what they loosened, and only where needed:
// the matrices must still be exactly those of the definition, at every
// dimension the vectorised rows meet, and with constants missing anywhere,
// the reference clock's included.
// Random zones of 1 to 14 clocks, 300 of each, with random constants that
// may be missing anywhere, the reference clock's included; check(input, n,
// lower, upper, c) for each.
template <typename Check>
void for_each_random_case(uint32_t seed, Check check) {
    ZoneGenerator gen(seed);
    for (uint32_t n = 1; n <= 14; ++n) {
        for (int c = 0; c < 300; ++c) {
            const Matrix input = random_zone(gen, n);
            Constants lower = random_constants(gen, n);
            Constants upper = random_constants(gen, n);
            if (gen.uniform(0, 9) == 0) lower[0] = upper[0] = dbm_no_max_constant;
            check(input, n, lower, upper, c);
        }
    }
}

TEST(Extrapolation, DiagonalFormsCloseExactlyAsTheirDefinition) {
    on_each_lane_width([] {
        for_each_random_case(4711, [](const Matrix& input, uint32_t n, const Constants& lower,
                                      const Constants& upper, int c) {
            Matrix fast = input;
            Matrix reference = input;
            dbm_extrapolate_diagonal_lu(fast.data(), n, lower.data(), upper.data());
            loosen_then_close_lu(reference, n, lower, upper);
            ASSERT_EQ(fast, reference) << "lu, n = " << n << ", case " << c;
            fast = input;
            reference = input;
            dbm_extrapolate_diagonal_max(fast.data(), n, upper.data());
            loosen_then_close_max(reference, n, upper);
            ASSERT_EQ(fast, reference) << "max, n = " << n << ", case " << c;
        });
    });
}

// The lower/upper form by its definition: every bound beyond its constant
// is loosened, then the matrix is closed again through the clocks with a
// constant when a loosened bound can come back.
void loosen_then_close_plain_lu(Matrix& m, uint32_t n, const Constants& lower,
                                const Constants& upper) {
    auto beyond = [](dbm_bound_t b, int32_t c) { return dbm_bound_constant(b) < -c; };
    bool changed = false;
    for (uint32_t i = 1; i < n; ++i) {
        if (!beyond(m[i], upper[i])) continue;
        m[i] = upper[i] < 0 ? dbm_le_zero : dbm_lt(-upper[i]);
        changed |= dbm_has_max_constant(upper[i]);
    }
    for (uint32_t i = 1; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            dbm_bound_t& b = m[i * n + j];
            if (!dbm_has_max_constant(upper[j])) {
                b = m[i * n];
            } else if (b != dbm_infinity && dbm_bound_constant(b) > lower[i]) {
                b = dbm_infinity;
                changed |= dbm_has_max_constant(lower[i]);
            } else if (beyond(b, upper[j])) {
                b = dbm_lt(-upper[j]);
                changed = true;
            }
        }
    }
    if (changed) dbm_close_bounded_clocks(m.data(), n, lower.data(), upper.data());
}

// A zone whose bounds beyond the constants follow from bounds within them
// (x <= c + 1 from y - x <= c and x <= 1, with c the constant) is kept as it
// is, without a closure: the matrices must still be exactly those of the
// definition, with constants missing anywhere, and such zones must come up.
TEST(Extrapolation, PlainFormsAreTheirDefinitionAlsoWhereTheZoneComesBack) {
    on_each_lane_width([] {
        int cameBack = 0;
        for_each_random_case(4747, [&cameBack](const Matrix& input, uint32_t n,
                                               const Constants& lower, const Constants& upper,
                                               int c) {
            Matrix fast = input;
            Matrix reference = input;
            dbm_extrapolate_lu(fast.data(), n, lower.data(), upper.data());
            loosen_then_close_plain_lu(reference, n, lower, upper);
            ASSERT_EQ(fast, reference) << "lu, n = " << n << ", case " << c;
            fast = input;
            reference = input;
            dbm_extrapolate_max(fast.data(), n, upper.data());
            loosen_then_close_plain_lu(reference, n, upper, upper);
            ASSERT_EQ(fast, reference) << "max, n = " << n << ", case " << c;
            bool beyond = false;
            for (uint32_t x = 1; x < n; ++x) {
                beyond |= dbm_has_max_constant(upper[x]) &&
                          dbm_bound_constant(input[x * n]) > upper[x] &&
                          input[x * n] != dbm_infinity;
            }
            cameBack += beyond && fast == input;
        });
        EXPECT_GT(cameBack, 10);
    });
    // The counter's zone: x in [0, 1], y - x == c, y's constant c.
    for (int32_t c = 0; c < 40; ++c) {
        Matrix zone(9);
        dbm_init_unconstrained(zone.data(), 3);
        ASSERT_TRUE(dbm_constrain(zone.data(), 3, 1, 0, dbm_le(1)));
        ASSERT_TRUE(dbm_constrain(zone.data(), 3, 2, 1, dbm_le(c)));
        ASSERT_TRUE(dbm_constrain(zone.data(), 3, 1, 2, dbm_le(-c)));
        const Constants max = {0, 1, c};
        Matrix fast = zone;
        dbm_extrapolate_max(fast.data(), 3, max.data());
        EXPECT_EQ(fast, zone) << c;
    }
}

// Delay, upper bounds and the diagonal lower/upper form in one pass must
// leave exactly the matrix (or the emptiness) of the three one after
// another, whichever rows the extrapolation clears and whether the bounds
// reach rows that the delay loosened.
TEST(Extrapolation, DelayWithinBoundsThenDiagonalFormIsTheSequence) {
    on_each_lane_width([] {
        ZoneGenerator gen(2512);
        int empty = 0;
        for (uint32_t n = 1; n <= 14; ++n) {
            for (int c = 0; c < 300; ++c) {
                const Matrix input = random_zone(gen, n);
                Constants lower = random_constants(gen, n);
                Constants upper = random_constants(gen, n);
                if (gen.uniform(0, 9) == 0) lower[0] = upper[0] = dbm_no_max_constant;
                std::vector<dbm_bound_t> bounds(n, dbm_infinity);
                for (uint32_t x = 1; x < n; ++x) {
                    if (gen.uniform(0, 2) == 0) {
                        bounds[x] = dbm_bound(gen.uniform(-1, 8), gen.uniform(0, 1) == 0);
                    }
                }
                for (const bool delay : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c
                                                    << (delay ? ", after a delay" : ""));
                    Matrix expected;
                    const bool ok = delayed_within_bounds_then_lu(input, n, delay, bounds, lower,
                                                                  upper, expected);
                    Matrix m = input;
                    ASSERT_EQ(dbm_delay_extrapolate_diagonal_lu(m.data(), n, delay, bounds.data(),
                                                                lower.data(), upper.data()),
                              ok);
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
    });
}

// Each mode of the diagonal lower/upper form against its definition where
// the rows span several groups of lanes and end in a group that overlaps
// the one before, with negative constants (a clock is then beyond its
// constant wherever it is) and a reference clock that has a constant, has
// none, or is beyond its own: alone, and after a delay or not within upper
// bounds.
TEST(Extrapolation, EveryModeOfTheDiagonalFormIsItsDefinitionOnLongRows) {
    on_each_lane_width([] {
        ZoneGenerator gen(1789);
        auto constant = [&gen] {
            const int kind = gen.uniform(0, 9);
            return kind == 0 ? dbm_no_max_constant : kind == 1 ? -1 : gen.uniform(0, 4);
        };
        for (const uint32_t n : {15u, 16u, 17u, 23u, 24u, 25u, 33u}) {
            for (int c = 0; c < 100; ++c) {
                const Matrix input = random_zone(gen, n);
                Constants lower(n);
                Constants upper(n);
                for (uint32_t x = 0; x < n; ++x) {
                    lower[x] = constant();
                    upper[x] = constant();
                }
                const int reference = gen.uniform(0, 2);
                lower[0] = upper[0] = reference == 0   ? 0
                                      : reference == 1 ? dbm_no_max_constant
                                                       : -1;
                std::vector<dbm_bound_t> bounds(n, dbm_infinity);
                for (uint32_t x = 1; x < n; ++x) {
                    if (gen.uniform(0, 3) == 0) {
                        bounds[x] = dbm_bound(gen.uniform(0, 8), gen.uniform(0, 1) == 0);
                    }
                }
                SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
                Matrix alone = input;
                Matrix expected = input;
                dbm_extrapolate_diagonal_lu(alone.data(), n, lower.data(), upper.data());
                loosen_then_close_lu(expected, n, lower, upper);
                ASSERT_EQ(alone, expected);
                for (const bool delay : {false, true}) {
                    SCOPED_TRACE(delay ? "after a delay" : "without a delay");
                    const bool ok = delayed_within_bounds_then_lu(input, n, delay, bounds, lower,
                                                                  upper, expected);
                    Matrix fused = input;
                    ASSERT_EQ(
                        dbm_delay_extrapolate_diagonal_lu(fused.data(), n, delay, bounds.data(),
                                                          lower.data(), upper.data()),
                        ok);
                    if (ok) {
                        ASSERT_EQ(fused, expected);
                    }
                }
            }
        }
    });
}

TEST(Extrapolation, BoundsBeyondTheConstantAreLoosened) {
    const Constants max = {0, 5};
    Matrix m(4);
    dbm_init_unconstrained(m.data(), 2);
    ASSERT_TRUE(dbm_constrain(m.data(), 2, 0, 1, dbm_le(-7)));  // x1 >= 7
    dbm_extrapolate_max(m.data(), 2, max.data());
    EXPECT_EQ(m[1], dbm_lt(-5));  // x1 > 5
    EXPECT_EQ(m[2], dbm_infinity);

    dbm_init_unconstrained(m.data(), 2);
    ASSERT_TRUE(dbm_constrain(m.data(), 2, 1, 0, dbm_le(7)));  // x1 <= 7
    dbm_extrapolate_max(m.data(), 2, max.data());
    EXPECT_EQ(m[2], dbm_infinity);
    EXPECT_EQ(m[1], dbm_le_zero);

    // A clock compared with nothing keeps only x1 >= 0.
    const Constants none = {0, dbm_no_max_constant};
    dbm_init_unconstrained(m.data(), 2);
    ASSERT_TRUE(dbm_constrain(m.data(), 2, 1, 0, dbm_le(3)));
    ASSERT_TRUE(dbm_constrain(m.data(), 2, 0, 1, dbm_lt(-1)));
    dbm_extrapolate_max(m.data(), 2, none.data());
    EXPECT_TRUE(dbm_is_unconstrained(m.data(), 2));
}

TEST(Extrapolation, DiagonalFormDropsDifferencesOfAClockBeyondItsConstant) {
    // x1 >= 7, x2 <= 2, x1 - x2 >= 6 with constants 5 and 4: x1 is beyond,
    // so x1 - x2 loses its own bound, while the plain form keeps x1 - x2 > 5.
    const Constants max = {0, 5, 4};
    Matrix m(9);
    dbm_init_unconstrained(m.data(), 3);
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 0, 1, dbm_le(-7)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 0, dbm_le(2)));
    ASSERT_TRUE(dbm_constrain(m.data(), 3, 2, 1, dbm_le(-6)));
    Matrix plain = m;
    dbm_extrapolate_max(plain.data(), 3, max.data());
    dbm_extrapolate_diagonal_max(m.data(), 3, max.data());
    EXPECT_EQ(plain[2 * 3 + 1], dbm_lt(-5));
    EXPECT_EQ(m[2 * 3 + 1], dbm_lt(-3));  // only what x1 > 5 and x2 <= 2 imply
    EXPECT_EQ(m[1], dbm_lt(-5));
}

}  // namespace
