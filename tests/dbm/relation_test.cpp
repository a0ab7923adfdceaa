// Inclusion, intersection and convex union of zones, checked on the grid
// points of bounded zones (where the grid decides inclusion exactly).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/convex_union.h"
#include "dbm/inclusion_keys.h"
#include "dbm/intersection.h"
#include "dbm/properties.h"
#include "dbm/relation.h"
#include "dbm/relaxation.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

// Grid points run up to five units per clock. The zones compared must fit in this box, because a
// difference outside it would go unnoticed and inclusion would be misjudged.
constexpr int kBox = 5 * kUnit;

// Draws zones until one is not empty. The loop uses a varying number of draws, but the fixed seeds
// of the callers keep each run repeatable.
Matrix random_non_empty(ZoneGenerator& gen, uint32_t n) {
    Matrix m(n * n);
    while (!build_dbm(gen.random_zone(n, true), n, m.data())) {
    }
    return m;
}

// A second zone that is often related to the first: tighter, looser, equal
// or unrelated.
Matrix partner(ZoneGenerator& gen, const Matrix& a, uint32_t n) {
    // Starting from a copy of a means that the default case returns an equal zone, and that cases
    // 1 and 2 give a subset and a superset of a.
    Matrix b = a;
    switch (gen.uniform(0, 3)) {
        case 0:
            return random_non_empty(gen, n);
        case 1: {
            for (const Constraint& k : gen.random_zone(n, false)) {
                // Each constraint is tried on a copy, because one that empties the zone must not
                // be kept. So b stays non-empty and inside a, however many constraints are
                // refused.
                Matrix next = b;
                if (dbm_constrain(next.data(), n, k.i, k.j, k.bound())) b = next;
            }
            return b;
        }
        case 2:
            // The convex union contains both operands, so b can only grow from a.
            dbm_convex_union(b.data(), random_non_empty(gen, n).data(), n);
            return b;
        default:
            return b;
    }
}

// The inclusions start true and are refuted by a single point, while common starts false and is
// proved by a single point.
struct GridSets {
    bool a_in_b = true;
    bool b_in_a = true;
    bool common = false;
};

GridSets compare_on_grid(const Matrix& a, const Matrix& b, uint32_t n) {
    GridSets s;
    for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
        const bool in_a = in_dbm(p, a.data(), n);
        const bool in_b = in_dbm(p, b.data(), n);
        // Inclusion is an implication at each point: only a point in a but outside b refutes it.
        s.a_in_b = s.a_in_b && (!in_a || in_b);
        s.b_in_a = s.b_in_a && (!in_b || in_a);
        s.common = s.common || (in_a && in_b);
    });
    return s;
}

TEST(Relation, InclusionAndIntersectionAgreeWithTheGrid) {
    ZoneGenerator gen(99);
    // Indexed by the relation value itself, which works because the four results are 0 to 3.
    int seen[4] = {};
    for (uint32_t n = 1; n <= kMaxDim; ++n) {
        // The number of grid points grows steeply with the dimension, so four dimensions get half
        // the cases.
        for (int c = 0; c < (n == 4 ? 200 : 400); ++c) {
            const Matrix a = random_non_empty(gen, n);
            const Matrix b = partner(gen, a, n);
            SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
            const GridSets s = compare_on_grid(a, b, n);
            // The two inclusions are independent bits: both set gives equal, and neither gives
            // different.
            const dbm_relation_t expected =
                (s.a_in_b ? dbm_relation_subset : 0) | (s.b_in_a ? dbm_relation_superset : 0);
            ASSERT_EQ(dbm_relation(a.data(), b.data(), n), expected);
            ++seen[expected];
            ASSERT_EQ(dbm_is_subset(a.data(), b.data(), n), s.a_in_b);
            ASSERT_EQ(dbm_intersects(a.data(), b.data(), n), s.common);

            // dbm_intersect writes into its first argument, so it works on a copy and a stays
            // usable for the point check below.
            Matrix both = a;
            ASSERT_EQ(dbm_intersect(both.data(), b.data(), n), s.common);
            if (!s.common) {
                // For an empty result only the mark in entry 0 is checked; the other entries are
                // not relied on.
                EXPECT_EQ(both[0], dbm_empty_mark);
                continue;
            }
            ASSERT_TRUE(dbm_is_closed(both.data(), n));
            for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                ASSERT_EQ(in_dbm(p, both.data(), n),
                          in_dbm(p, a.data(), n) && in_dbm(p, b.data(), n));
            });
        }
    }
    // Guards the generator rather than the library: if partner stopped producing one of the four
    // relations, the checks above would pass without testing it.
    for (int r = 0; r < 4; ++r) EXPECT_GT(seen[r], 50) << dbm_relation_name(r);
}

// The keys of a zone never exceed those of a zone that contains it, so keys
// that disagree both ways prove two zones unrelated. Past eight clocks the
// sums run in vector lanes, and large constants are clamped.
TEST(Relation, InclusionKeysFollowInclusion) {
    std::mt19937 rng(8);
    int ruledOut = 0;
    int related = 0;
    for (uint32_t n : {1u, 2u, 3u, 6u, 9u, 13u}) {
        for (int c = 0; c < 400; ++c) {
            // Every fourth pair uses constants up to 100000, to reach the clamping; the others
            // stay within 5, where zones are more often related.
            const int32_t scale = c % 4 == 0 ? 100000 : 5;
            Matrix a(n * n);
            dbm_init_unconstrained(a.data(), n);
            auto tighten = [&](Matrix& m) {
                const int count = std::uniform_int_distribution<int>(0, 3 * static_cast<int>(n))(rng);
                // With n = 1 there is no second index to choose, and the distribution for j would
                // get the invalid range 1 to 0.
                for (int k = 0; k < count && n > 1; ++k) {
                    const uint32_t i = std::uniform_int_distribution<uint32_t>(0, n - 1)(rng);
                    // Adding 1 to n - 1 modulo n gives any index but i. With n = 3 and i = 2, the
                    // steps 1 and 2 give 0 and 1, so the diagonal is never constrained.
                    const uint32_t j = (i + std::uniform_int_distribution<uint32_t>(1, n - 1)(rng)) % n;
                    // Row 0 holds lower bounds, written as negated constants: a limit of -5 on (0,
                    // j) says that clock j is at least 5. Other rows draw no negative limits.
                    const int32_t limit = std::uniform_int_distribution<int32_t>(i == 0 ? -scale : 0, scale)(rng);
                    Matrix next = m;
                    // As in partner, a constraint that would empty the zone is dropped, so the
                    // keys are taken from non-empty zones.
                    if (dbm_constrain(next.data(), n, i, j, dbm_bound(limit, (k & 1) != 0))) m = next;
                }
            };
            tighten(a);
            Matrix b = a;
            // Two pairs in three tighten a copy of a, which makes b a subset. The third starts
            // again from the unconstrained zone, which yields the unrelated pairs that the
            // ruledOut count needs.
            if (c % 3 != 0) {
                tighten(b);
            } else {
                dbm_init_unconstrained(b.data(), n);
                tighten(b);
            }
            SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
            const dbm_inclusion_keys_t ka = dbm_inclusion_keys(a.data(), n);
            const dbm_inclusion_keys_t kb = dbm_inclusion_keys(b.data(), n);
            if (dbm_is_subset(a.data(), b.data(), n)) {
                ASSERT_TRUE(dbm_keys_at_most(ka, kb));
            }
            if (dbm_is_subset(b.data(), a.data(), n)) {
                ASSERT_TRUE(dbm_keys_at_most(kb, ka));
            }
            // The keys are checked in one direction only: ruling a pair out must be right, but
            // keys that may relate prove nothing about the zones.
            if (!dbm_keys_may_relate(ka, kb)) {
                ASSERT_EQ(dbm_relation(a.data(), b.data(), n), dbm_relation_different);
                ++ruledOut;
            }
            if (dbm_relation(a.data(), b.data(), n) != dbm_relation_different) ++related;
            // dbm_least_keys must lie at or below the keys of any zone.
            ASSERT_TRUE(dbm_keys_at_most(dbm_least_keys, ka));
        }
    }
    // Without these two counts the test could pass with keys that never rule anything out, or with
    // pairs that are never related.
    EXPECT_GT(ruledOut, 200);
    EXPECT_GT(related, 200);
}

// Containing both zones is not enough, since a zone that is too large would do so too. The second
// half shows that no finite bound can be lowered.
TEST(Relation, ConvexUnionIsTheSmallestZoneHoldingBoth) {
    ZoneGenerator gen(3);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 150; ++c) {
            const Matrix a = random_non_empty(gen, n);
            const Matrix b = random_non_empty(gen, n);
            Matrix u = a;
            dbm_convex_union(u.data(), b.data(), n);
            ASSERT_TRUE(dbm_is_closed(u.data(), n));
            ASSERT_TRUE(dbm_is_subset(a.data(), u.data(), n));
            ASSERT_TRUE(dbm_is_subset(b.data(), u.data(), n));
            // Tightening any finite bound of the union by one step loses a
            // point of a or of b.
            for (uint32_t k = 0; k < n * n; ++k) {
                // Diagonal entries are the multiples of n + 1, for example 0, 4 and 8 when n = 3.
                // An infinite entry is no bound, so there is nothing to tighten.
                if (k % (n + 1) == 0 || u[k] == dbm_infinity) continue;
                Matrix tighter = u;
                // One step in the encoding is the smallest possible tightening: <= 3 becomes < 3,
                // and < 3 becomes <= 2. The grid must be fine enough to have a point in the gap.
                tighter[k] -= 1;
                bool loses = false;
                for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                    loses = loses || ((in_dbm(p, a.data(), n) || in_dbm(p, b.data(), n)) &&
                                      !in_dbm(p, tighter.data(), n));
                });
                ASSERT_TRUE(loses) << "entry " << k;
            }
        }
    }
}

// The function gets the unrelaxed zones, while the expected result relaxes each one first and then
// intersects. The order matters: x < 3 and x >= 3 are disjoint, yet their closures meet at 3.
TEST(Relation, RelaxedIntersectionIsTheIntersectionOfClosures) {
    ZoneGenerator gen(17);
    for (uint32_t n = 1; n <= kMaxDim; ++n) {
        for (int c = 0; c < 200; ++c) {
            const Matrix a = random_non_empty(gen, n);
            const Matrix b = partner(gen, a, n);
            Matrix ra = a;
            Matrix rb = b;
            dbm_relax_all(ra.data(), n);
            dbm_relax_all(rb.data(), n);
            Matrix expected = ra;
            const bool non_empty = dbm_intersect(expected.data(), rb.data(), n);
            // The destination is in turn a separate matrix, the first operand and the second. The
            // operands are copied afresh each round because an aliased call overwrites one of
            // them.
            for (int alias = 0; alias < 3; ++alias) {
                Matrix first = a;
                Matrix second = b;
                Matrix separate(n * n);
                dbm_bound_t* dst = alias == 0   ? separate.data()
                                   : alias == 1 ? first.data()
                                                : second.data();
                ASSERT_EQ(dbm_intersect_relaxed(dst, first.data(), second.data(), n), non_empty);
                if (non_empty) {
                    // Whole matrices are compared, so the result must have the same closed form
                    // and not merely the same points.
                    ASSERT_EQ(Matrix(dst, dst + n * n), expected) << "alias " << alias;
                } else {
                    EXPECT_EQ(dst[0], dbm_empty_mark);
                }
            }
        }
    }
}

TEST(Relation, TouchingBoundsIntersectOnlyWhenBothAreNonStrict) {
    Matrix upto3(4), above3(4), from3(4);
    for (Matrix* m : {&upto3, &above3, &from3}) dbm_init_unconstrained(m->data(), 2);
    ASSERT_TRUE(dbm_constrain(upto3.data(), 2, 1, 0, dbm_le(3)));
    // A constraint on (0, 1) bounds the negated clock: 0 - x < -3 means x > 3. Against x <= 3 the
    // constants sum to zero with one side strict, so no point is left; with x >= 3 the point 3
    // remains.
    ASSERT_TRUE(dbm_constrain(above3.data(), 2, 0, 1, dbm_lt(-3)));
    ASSERT_TRUE(dbm_constrain(from3.data(), 2, 0, 1, dbm_le(-3)));
    EXPECT_FALSE(dbm_intersects(upto3.data(), above3.data(), 2));
    EXPECT_TRUE(dbm_intersects(upto3.data(), from3.data(), 2));
    Matrix m = upto3;
    EXPECT_FALSE(dbm_intersect(m.data(), above3.data(), 2));
    EXPECT_EQ(m[0], dbm_empty_mark);
}

TEST(Relation, SmallAndIdenticalMatrices) {
    Matrix one = {dbm_le_zero};
    Matrix other = {dbm_le_zero};
    EXPECT_EQ(dbm_relation(one.data(), other.data(), 1), dbm_relation_equal);
    EXPECT_TRUE(dbm_is_subset(one.data(), other.data(), 1));
    dbm_convex_union(one.data(), other.data(), 1);
    EXPECT_EQ(one[0], dbm_le_zero);
    // The same array is equal to itself without being read.
    EXPECT_EQ(dbm_relation(nullptr, nullptr, 5), dbm_relation_equal);
    EXPECT_TRUE(dbm_is_subset(nullptr, nullptr, 5));
}

// The relation is read entry by entry, the diagonal corners aside, a group
// of vector lanes at a time with a last group that overlaps the one before:
// one looser or tighter entry, at any place in a matrix of any size, and one
// of each at any two places, must decide it as a scalar reading would.
TEST(Relation, EveryEntryDecidesInEveryDimension) {
    std::mt19937 rng(31);
    for (uint32_t n = 2; n <= 14; ++n) {
        Matrix a(n * n);
        // These entries are arbitrary numbers and need not form a closed zone, because only the
        // entry by entry comparison is tested. The small range keeps a change of one step far from
        // infinity and overflow.
        for (dbm_bound_t& bound : a) bound = std::uniform_int_distribution<int32_t>(-50, 50)(rng);
        // Entries 0 and n * n - 1 are the corners left out. Inner diagonal entries are included:
        // with n = 3 the range is 1 to 7, which covers entry 4.
        const uint32_t last = n * n - 2;
        SCOPED_TRACE(testing::Message() << "n = " << n);
        // The copy gives the second operand another address. Passing a twice would meet the
        // shortcut for identical arrays and read no entries.
        ASSERT_EQ(dbm_relation(a.data(), Matrix(a).data(), n), dbm_relation_equal);
        for (uint32_t p = 1; p <= last; ++p) {
            SCOPED_TRACE(testing::Message() << "entry " << p);
            Matrix looser = a;
            looser[p] += 1;
            Matrix tighter = a;
            tighter[p] -= 1;
            ASSERT_EQ(dbm_relation(looser.data(), a.data(), n), dbm_relation_superset);
            ASSERT_EQ(dbm_relation(tighter.data(), a.data(), n), dbm_relation_subset);
            ASSERT_EQ(dbm_relation(a.data(), looser.data(), n), dbm_relation_subset);
            ASSERT_FALSE(dbm_is_subset(looser.data(), a.data(), n));
            ASSERT_TRUE(dbm_is_subset(tighter.data(), a.data(), n));
            for (uint32_t q = 1; q <= last; ++q) {
                if (q == p) continue;
                // One entry is above a and another below it, so neither matrix includes the other.
                // Trying all ordered pairs of places catches a group of lanes whose result is lost
                // when groups are combined.
                Matrix mixed = looser;
                mixed[q] -= 1;
                ASSERT_EQ(dbm_relation(mixed.data(), a.data(), n), dbm_relation_different)
                    << "tighter entry " << q;
            }
        }
    }
}

TEST(Relation, IntersectionWithAnEmptyZoneIsEmpty) {
    ZoneGenerator gen(1);
    Matrix a = random_non_empty(gen, 3);
    Matrix empty(9);
    dbm_init_unconstrained(empty.data(), 3);
    // Only entry 0 says that this zone is empty. The other entries still describe the
    // unconstrained zone, which on their own would leave a as it was.
    empty[0] = dbm_empty_mark;
    EXPECT_FALSE(dbm_intersect(a.data(), empty.data(), 3));
    EXPECT_EQ(a[0], dbm_empty_mark);
}

// Superset and subset are the bits 1 and 2, equal is both, and a value beyond 3 gets a name of its
// own instead of reading outside the names.
TEST(Relation, Names) {
    EXPECT_STREQ(dbm_relation_name(0), "Different");
    EXPECT_STREQ(dbm_relation_name(1), "Superset");
    EXPECT_STREQ(dbm_relation_name(2), "Subset");
    EXPECT_STREQ(dbm_relation_name(3), "Equal");
    EXPECT_STREQ(dbm_relation_name(7), "Error");
}

}  // namespace
