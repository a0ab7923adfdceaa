// Relations, member tests, points and valuations of federations, checked
// against the grid points they cover.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dbm/constrain.h"
#include "dbm/federation.h"
#include "dbm/point.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

// Bit 2 says f lies in g and bit 1 that g lies in f, so 3 is equal and 0 is unrelated. The tests
// below compare these bits directly with dbm_relation_t values.
dbm_relation_t grid_relation(const Federation& f, const Federation& g) {
    return (grid_subset(f, g) ? 2 : 0) | (grid_subset(g, f) ? 1 : 0);
}

// The same set as f, split along other boundaries: hull minus (hull minus f).
Federation resplit(const Federation& f) {
    // f lies in its hull, so removing hull minus f leaves f. With members [0, 1] and [3, 4] the
    // hull is [0, 4], outside is (1, 3), and taking that away gives both intervals back.
    DBMHandle hull = DBMHandle::empty(f.dimension());
    hull.unionFederation(f);
    Federation outside(hull);
    outside.subtract(f);
    Federation again(hull);
    again.subtract(outside);
    return again;
}

Matrix interval(int32_t lo, int32_t hi, bool strict_lo = false) {
    Matrix m(4);
    dbm_init_unconstrained(m.data(), 2);
    dbm_constrain(m.data(), 2, 1, 0, dbm_le(hi));
    // The lower bound constrains 0 - x, hence the minus: lo = 2 gives 0 - x <= -2, or 0 - x < -2
    // when strict.
    dbm_constrain(m.data(), 2, 0, 1, dbm_bound(-lo, strict_lo));
    return m;
}

TEST(FederationRelations, ExactRelationsMatchTheGridAndApproximateOnesAreSound) {
    ZoneGenerator gen(505);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 50; ++c) {
            SCOPED_TRACE("n=" + std::to_string(n) + " case " + std::to_string(c));
            const Federation f = random_federation(gen, n, 4);
            // Random pairs would seldom be equal or nested, so c % 3 picks the relation: 0 gives
            // the same set split anew, 1 a superset of f, and 2 an independent federation.
            Federation g = c % 3 == 0 ? resplit(f) : random_federation(gen, n, 4);
            if (c % 3 == 1) g.add(f);  // a superset
            const dbm_relation_t expected = grid_relation(f, g);
            EXPECT_EQ(f.relation(g), expected);
            EXPECT_EQ(f.isSubsetOf(g), (expected & 2) != 0);
            const dbm_relation_t approx = f.approxRelation(g);
            // An approximate answer may miss an inclusion but must not claim a false one. With
            // expected 3 an answer of 0 passes; with expected 2 an answer of 3 fails, because bit
            // 1 is left over.
            EXPECT_EQ(approx & ~expected, 0u) << "approximate " << approx;

            // Odd cases take a zone near f's first member, so that close calls come up as well as
            // unrelated zones. The test for an empty f comes first because there is no first
            // member to read then.
            const Matrix z = c % 2 == 0 || f.isEmpty()
                                 ? random_matrix(gen, n)
                                 : nearby_matrix(gen,
                                                 Matrix(f.firstCell()->zone.bounds(),
                                                        f.firstCell()->zone.bounds() + n * n),
                                                 n);
            // Wrapping the zone in a one-member federation lets the same grid oracle give the
            // expected answer for all the zone overloads below.
            const Federation zf(z.data(), n);
            const dbm_relation_t zone_expected = grid_relation(f, zf);
            const DBMHandle zh(z.data(), n);
            EXPECT_EQ(f.relation(zh), zone_expected);
            EXPECT_EQ(f.relation(z.data(), n), zone_expected);
            EXPECT_EQ(f.containsZone(z.data(), n), (zone_expected & 1) != 0);
            EXPECT_EQ(zh.isSubsetOfFederation(f), (zone_expected & 1) != 0);
            EXPECT_EQ(f.approxRelation(zh) & ~zone_expected, 0u);
            EXPECT_EQ(f.allMembersIn(zh), f.allMembersIn(z.data(), n));
            // Having each member in the zone implies that f lies in it, so bit 2 must be set. This
            // holds for an empty f too, as it has no point outside.
            if (f.allMembersIn(zh)) {
                EXPECT_NE(zone_expected & 2, 0u);
            }

            bool common = false;
            for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                common = common || (covers(f, p) && covers(g, p));
            });
            EXPECT_EQ(f.intersects(g), common);
            EXPECT_EQ(zh.intersectsFederation(f), f.intersects(zh));
        }
    }
}

TEST(FederationRelations, PointsAndConstraintsMatchTheGrid) {
    ZoneGenerator gen(606);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 30; ++c) {
            const Federation f = random_federation(gen, n, 4, c % 2 == 0);
            for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                double real[kMaxDim];
                for (uint32_t k = 0; k < n; ++k) real[k] = double(p[k]) / kUnit;
                // A failed ASSERT inside the lambda returns from the lambda only, so the remaining
                // grid points are still visited.
                ASSERT_EQ(f.containsPoint(real, n), covers(f, p));
                {
                    int32_t whole[kMaxDim];
                    // Grid coordinates count steps of 1/kUnit, and this division truncates. The
                    // integer overload is therefore checked only where every coordinate is a
                    // multiple of kUnit.
                    for (uint32_t k = 0; k < n; ++k) whole[k] = p[k] / kUnit;
                    bool integral = true;
                    for (uint32_t k = 0; k < n; ++k) integral = integral && p[k] % kUnit == 0;
                    if (integral) {
                        ASSERT_EQ(f.containsPoint(whole, n), covers(f, p));
                    }
                }
            });
            const uint32_t i = uint32_t(gen.uniform(0, int(n) - 1));
            // The offset runs from 1 to n - 1, so j differs from i: for n = 3 and i = 2, an offset
            // of 2 gives 4 % 3 = 1.
            const uint32_t j = (i + uint32_t(gen.uniform(1, int(n) - 1))) % n;
            const dbm_bound_t b = dbm_bound(gen.uniform(-3, 3), gen.uniform(0, 1) == 0);
            bool satisfiable = false;
            for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                satisfiable = satisfiable || (covers(f, p) && satisfies(p, i, j, b));
            });
            EXPECT_EQ(f.constraintSatisfiable(i, j, b), satisfiable);

            // findValuation throws on an empty federation, which the edge cases below check.
            // Otherwise the valuation must lie in the first member, not just in some member.
            if (!f.isEmpty()) {
                double v[kMaxDim];
                f.findValuation(v, nullptr);
                EXPECT_TRUE(dbm_contains_real_point(v, f.firstCell()->zone.bounds(), n));
            }
        }
    }
}

TEST(FederationRelations, EdgeCases) {
    // Two members that make up a zone exactly, neither alone.
    Federation halves(2);
    halves.add(interval(0, 1).data());
    halves.add(interval(1, 2).data());
    const Matrix whole = interval(0, 2);
    // The approximate relation looks at single members: each half lies in [0, 2], but neither
    // contains it, so only the subset bit is set. The exact one sees that they fill it together.
    EXPECT_EQ(halves.approxRelation(whole.data(), 2), dbm_relation_subset);
    EXPECT_EQ(halves.relation(whole.data(), 2), dbm_relation_equal);
    EXPECT_TRUE(halves.containsZone(whole.data(), 2));

    // The same set split differently: exactly equal, approximately unrelated.
    Federation thirds(2);
    // {0} and (0, 2] split [0, 2] at 0 instead of 1. [0, 1] fits in neither of them, and (0, 2]
    // fits in neither half, so comparing members finds no inclusion either way.
    thirds.add(interval(0, 0).data());
    thirds.add(interval(0, 2, true).data());
    EXPECT_TRUE(halves.isSubsetOf(thirds));
    EXPECT_EQ(halves.relation(thirds), dbm_relation_equal);
    EXPECT_EQ(halves.approxRelation(thirds), dbm_relation_different);

    const Federation single(whole.data(), 2);
    const DBMHandle zone(whole.data(), 2);
    EXPECT_EQ(single.relation(zone), dbm_relation_equal);
    EXPECT_EQ(single.relation(whole.data(), 2), dbm_relation_equal);
    EXPECT_EQ(single.approxRelation(zone), dbm_relation_equal);

    const Federation empty(2);
    EXPECT_EQ(empty.approxRelation(zone), dbm_relation_subset);
    EXPECT_EQ(empty.approxRelation(DBMHandle::empty(2)), dbm_relation_equal);
    EXPECT_EQ(empty.relation(zone), dbm_relation_subset);
    EXPECT_EQ(empty.relation(DBMHandle::empty(2)), dbm_relation_equal);
    // True because there is no member that could lie outside the zone.
    EXPECT_TRUE(empty.allMembersIn(zone));
    EXPECT_FALSE(empty.constraintSatisfiable(1, 0, dbm_le(5)));
    double v[2] = {0, 0};
    // The message is checked as well as the type, so the exception is caught by hand, and FAIL
    // covers the case where nothing is thrown.
    try {
        empty.findValuation(v, nullptr);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Clock valuation");
    }

    // x >= 1 touches x <= 1 at one point only.
    EXPECT_TRUE(single.constraintSatisfiable(1, 0, dbm_le(0)));
    const Federation from_one(interval(1, 3).data(), 2);
    EXPECT_TRUE(from_one.constraintSatisfiable(1, 0, dbm_le(1)));
    EXPECT_FALSE(from_one.constraintSatisfiable(1, 0, dbm_lt(1)));

    // Going back from x = 4 in 2 <= x <= 5 takes 2 time units; from a strict
    // lower bound half a unit less; from outside every member nothing.
    const Federation from_two(interval(2, 5).data(), 2);
    const double four[2] = {0, 4};
    EXPECT_EQ(from_two.backwardDelay(four, 2), 2.0L);
    const Federation above_two(interval(2, 5, true).data(), 2);
    EXPECT_EQ(above_two.backwardDelay(four, 2), 1.5L);
    const double nine[2] = {0, 9};
    EXPECT_EQ(from_two.backwardDelay(nine, 2), 0.0L);
    EXPECT_FALSE(from_two.isUnbounded());
}

TEST(FederationRelations, MemberQueriesAndRemovals) {
    const Matrix a = interval(0, 2), b = interval(1, 3), inner = interval(1, 1);
    Federation f(2);
    f.add(a.data());
    f.add(b.data());
    const DBMHandle b_copy(b.data(), 2);
    EXPECT_TRUE(f.hasMemberEqual(b_copy));
    EXPECT_TRUE(f.hasMemberEqual(b.data(), 2));
    // b holds 4 bounds and dimension 3 would need 9, so the dimensions have to be compared before
    // any bounds are.
    EXPECT_FALSE(f.hasMemberEqual(b.data(), 3));
    EXPECT_FALSE(f.hasHandle(b_copy));  // equal, but another node
    FederationCell* cell = nullptr;
    EXPECT_TRUE(f.hasHandle(f.firstCell()->zone, &cell));
    EXPECT_EQ(cell, f.firstCell());
    EXPECT_TRUE(f.hasMemberContaining(inner.data(), 2));
    // [0, 2] and [1, 3] cover [0, 3] only together, and this query asks for one member that does
    // so alone.
    EXPECT_FALSE(f.hasMemberContaining(interval(0, 3).data(), 2));
    EXPECT_TRUE(f.hasMemberContaining(DBMHandle::empty(2)));
    EXPECT_FALSE(f.hasEmptyMember());
    // The caller supplies one slot for each member, here two, and the pointers come in list order.
    const dbm_bound_t* bounds[2];
    f.memberBounds(bounds);
    EXPECT_EQ(bounds[0], f.firstCell()->zone.bounds());

    // Members that a member of the other federation contains leave; the rest
    // stay.
    Federation covering(2);
    covering.add(interval(0, 2).data());
    Federation g = f;
    g.add(inner.data());  // inside both: not added
    g.removeCoveredBy(covering);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(g.firstCell()->zone.equalsRaw(b.data()));
    EXPECT_EQ(f.size(), 2u);

    // Members inside or equal to a zone leave; the answer says whether one
    // strictly contains it.
    Federation h = f;
    // True here: [0, 2] equals one member, which leaves, and [1, 3] does not contain it. The later
    // call with [1, 1] returns false, because the remaining [1, 3] strictly contains it.
    EXPECT_TRUE(h.removeIncludedIn(interval(0, 2).data(), 2));
    EXPECT_EQ(h.size(), 1u);
    EXPECT_FALSE(h.removeIncludedIn(inner.data(), 2));
    EXPECT_EQ(h.size(), 1u);

    // A cell left holding the empty zone is found and removed.
    Federation e = f;
    // The cell is changed directly, so e needs its own list first; otherwise the emptied zone
    // would show up in f as well.
    e.makePrivate();
    e.firstCell()->zone.setEmpty(2);
    EXPECT_TRUE(e.hasEmptyMember());
    e.removeEmpty();
    EXPECT_EQ(e.size(), 1u);
    EXPECT_FALSE(e.hasEmptyMember());
}

}  // namespace
