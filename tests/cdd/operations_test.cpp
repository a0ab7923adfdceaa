// The operations checked against the zone library and the point oracle:
// diagrams built from zones and combined contain exactly the points the
// combination of the zones does; zones come back out of diagrams; reduction,
// inclusion, equivalence and interval merging keep the sets.

#include <gtest/gtest.h>

#include <vector>

#include "cdd/apply.h"
#include "cdd/apply_reduce.h"
#include "cdd/contains.h"
#include "cdd/equivalence.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/node_constructors.h"
#include "cdd/package_state.h"
#include "cdd/reduce.h"
#include "cdd/reference_count.h"
#include "cdd/traversal.h"
#include "cdd/zone_conversion.h"
#include "dbm/constrain.h"
#include "dbm/unconstrained.h"
#include "tests/cdd/cdd_test_support.h"

namespace {

using namespace cdd_test;
using zone_oracle::in_dbm;
using zone_oracle::in_zone;
using zone_oracle::kUnit;

// Compares diagram operations with the same set logic applied point by point. Random zones become
// diagrams through handles, the operations combine them, and disagreement reports the first grid
// point where the result differs from a predicate on the zones' own constraints. Where a result
// must be canonical, references are compared directly; where the structure may differ, cdd_equiv
// or the points decide. paths_feasible adds what points cannot show, namely that no path of a
// reduced diagram contradicts itself. split_and_check runs the opposite way, from a diagram back
// to disjoint zones.
class Operations : public PackageTest {};

// Whether every path of the diagram, to either terminal, has constraints
// with a common solution (clocks may be negative: the diagram's own
// semantics).
bool paths_feasible(cdd_ref_t r, const Matrix& path) {
    if (cdd_is_terminal(r)) return true;
    const uint32_t c = cdd_complement_bit(r);
    const cdd_level_t* l = cdd_get_level(static_cast<int>(cdd_node_level(r)));
    if (l->type == cdd_level_boolean) {
        // A boolean choice adds no clock constraint, so both branches go on with the same matrix.
        return paths_feasible(cdd_node_low(r) ^ c, path) &&
               paths_feasible(cdd_node_high(r) ^ c, path);
    }
    const uint32_t i = static_cast<uint32_t>(l->i);
    const uint32_t j = static_cast<uint32_t>(l->j);
    const cdd_pair_t* pairs = cdd_node_pairs(r);
    dbm_bound_t lower = cdd_minus_infinity;
    for (uint32_t k = 0; k < cdd_node_pair_count(r); ++k) {
        // dbm_constrain changes its matrix, so each interval starts from a fresh copy of the path
        // above it.
        Matrix m = path;
        bool feasible = true;
        if (pairs[k].bound < dbm_infinity) {
            feasible = dbm_constrain(m.data(), kDim, i, j, pairs[k].bound);
        }
        if (feasible && lower > cdd_minus_infinity) {
            // An interval also excludes what its predecessor covered. Negating a bound b is 1 - b
            // with the clocks swapped: xi - xj <= 5 is 11, and 1 - 11 = -10 says xj - xi < -5.
            feasible = dbm_constrain(m.data(), kDim, j, i, 1 - lower);
        }
        // The complement bit is handed down to keep the reference correct, but it cannot change
        // the answer, since either terminal counts as the end of a path.
        if (!feasible || !paths_feasible(pairs[k].child ^ c, m)) return false;
        lower = pairs[k].bound;
    }
    return true;
}

bool paths_feasible(cdd_ref_t r) {
    Matrix free(kDim * kDim, dbm_infinity);
    // Only the diagonal is bounded. There is no row saying that clocks are at least 0, so negative
    // solutions count as feasible.
    for (uint32_t k = 0; k < kDim; ++k) free[k * kDim + k] = dbm_le_zero;
    return paths_feasible(r, free);
}

TEST_F(Operations, ZoneDiagramShapes) {
    // 0 <= x1 <= 5: bound 0 is the negated lower bound (at least 0).
    Matrix z2(4);
    // The unconstrained zone already holds x1 >= 0, which is where the first of the three
    // intervals comes from.
    dbm_init_unconstrained(z2.data(), 2);
    ASSERT_TRUE(dbm_constrain(z2.data(), 2, 1, 0, dbm_le(5)));
    const CDDHandle d(cdd_from_dbm(z2.data(), 2));
    ASSERT_EQ(cdd_complement_bit(d), 0u);
    EXPECT_EQ(cdd_node_level(d), cdd_pair_level(1, 0));
    ASSERT_EQ(cdd_node_pair_count(d), 3u);
    const cdd_pair_t* pairs = cdd_node_pairs(d);
    EXPECT_EQ(pairs[0].child, cdd_false);
    EXPECT_EQ(pairs[0].bound, 0);
    EXPECT_EQ(pairs[1].child, cdd_true);
    // The bound <= 5 is stored as 2 * 5 + 1 = 11; < 5 would be 10.
    EXPECT_EQ(pairs[1].bound, 11);
    EXPECT_EQ(pairs[2].child, cdd_false);
    EXPECT_EQ(pairs[2].bound, dbm_infinity);

    // A zone of dimension 3 that bounds only x1 has no node on (2,1): its
    // minimal system holds x1 - x2 <= 5 only through x1 <= 5 and x2 >= 0.
    Matrix z3(9);
    dbm_init_unconstrained(z3.data(), 3);
    ASSERT_TRUE(dbm_constrain(z3.data(), 3, 1, 0, dbm_le(5)));
    const CDDHandle d3(cdd_from_dbm(z3.data(), 3));
    EXPECT_EQ(cdd_node_count(d3), 2);
    // Inside 0 <= x1 <= 5 what remains is x2 >= 0, written as x0 - x2 <= 0.
    EXPECT_EQ(cdd_node_pairs(d3)[1].child, cdd_upper_clocks(0, 2, dbm_le(0)));

    // The marked empty zone is false; dimension 1 has no constraints.
    z3[0] = dbm_empty_mark;
    EXPECT_EQ(cdd_from_dbm(z3.data(), 3), cdd_false);
    Matrix z1{dbm_le_zero};
    EXPECT_EQ(cdd_from_dbm(z1.data(), 1), cdd_true);
}

TEST_F(Operations, ZoneDiagramsHoldTheZonesPoints) {
    zone_oracle::ZoneGenerator gen(101);
    for (int c = 0; c < 60; ++c) {
        const RandomZone z = random_zone(gen, c % 4 != 0);
        const CDDHandle d(z.dbm.data(), kDim);
        ASSERT_EQ(disagreement(d, [&](const Point& p) { return in_dbm(p, z.dbm.data(), kDim); }),
                  "")
            << "zone " << c;
        EXPECT_TRUE(paths_feasible(d));
        // A diagram made from one zone is already reduced, so the very same reference has to come
        // back.
        EXPECT_EQ(cdd_reduce(d), d.get());
    }
}

TEST_F(Operations, CombinationsHoldTheCombinedPoints) {
    zone_oracle::ZoneGenerator gen(202);
    for (int c = 0; c < 25; ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen);
        const RandomZone zc = random_zone(gen, false);
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle x(zc.dbm.data(), kDim);
        // The predicates use the generated constraints, not the closed matrix, so a mistake in
        // building the matrix would show as well.
        auto A = [&](const Point& p) { return in_zone(p, za.constraints); };
        auto B = [&](const Point& p) { return in_zone(p, zb.constraints); };
        auto X = [&](const Point& p) { return in_zone(p, zc.constraints); };

        const CDDHandle both(cdd_and(a, b));
        EXPECT_EQ(disagreement(both, [&](const Point& p) { return A(p) && B(p); }), "");
        const CDDHandle either(cdd_or(a, b));
        EXPECT_EQ(disagreement(either, [&](const Point& p) { return A(p) || B(p); }), "");
        // cdd_not only flips the reference; the nodes stay alive through the handle either.
        EXPECT_EQ(disagreement(cdd_not(either), [&](const Point& p) { return !A(p) && !B(p); }),
                  "");
        const CDDHandle one(cdd_xor(a, b));
        EXPECT_EQ(disagreement(one, [&](const Point& p) { return A(p) != B(p); }), "");
        const CDDHandle minus(cdd_minus(either, x));
        EXPECT_EQ(disagreement(minus, [&](const Point& p) { return (A(p) || B(p)) && !X(p); }), "");
        const CDDHandle choice(cdd_ite(x, a, b));
        EXPECT_EQ(disagreement(choice, [&](const Point& p) { return X(p) ? A(p) : B(p); }), "");

        // Commuted operands share results, and the identities hold exactly.
        EXPECT_EQ(cdd_and(b, a), both.get());
        EXPECT_EQ(cdd_apply(either, either, cdd_op_and), either.get());
        EXPECT_EQ(cdd_apply(minus, cdd_not(minus), cdd_op_xor), cdd_true);
        EXPECT_EQ(cdd_apply(minus, cdd_true, cdd_op_xor), cdd_not(minus));

        // Keeps -1 <= x2 - x1 <= 2. The lower bound dbm_lt(-1) cuts off values below -1 and leaves
        // -1 itself in.
        const CDDHandle lifted(
            cdd_and_interval(minus, cdd_pair_level(2, 1), dbm_lt(-1), dbm_le(2)));
        EXPECT_EQ(disagreement(lifted,
                               [&](const Point& p) {
                                   const int d = p[2] - p[1];
                                   return (A(p) || B(p)) && !X(p) && d >= -kUnit && d <= 2 * kUnit;
                               }),
                  "");
    }
}

// A package started without room for the operations' pair lists makes it
// as they nest, and doubles it: a difference on each of 41 values puts 83
// pairs into one node, pushed one by one into one list, and the zone cut
// from it keeps them as they were before every move.
TEST_F(Operations, PairListsGrowFromNoRoom) {
    // Replaces the package that SetUp started; the handles below are made after the restart.
    start(96, 4096, 0);
    CDDHandle values(cdd_false);
    for (int k = -20; k <= 20; ++k) {
        // Bounds 2k and 2k + 1 leave exactly the value k. Each of the 41 values adds a gap and a
        // hit, and the stretch above 20 adds one more: 41 * 2 + 1 = 83.
        values = cdd_or(values, cdd_interval_clocks(1, 0, dbm_lt(k), dbm_le(k)));
    }
    EXPECT_EQ(cdd_node_pair_count(values), 83u);
    EXPECT_EQ(disagreement(values, [](const Point& p) { return (p[1] - p[0]) % kUnit == 0; }), "");
    zone_oracle::ZoneGenerator gen(303);
    const RandomZone z = random_zone(gen);
    const CDDHandle cut(cdd_and(values, CDDHandle(z.dbm.data(), kDim)));
    EXPECT_EQ(disagreement(cut,
                           [&](const Point& p) {
                               return (p[1] - p[0]) % kUnit == 0 && in_zone(p, z.constraints);
                           }),
              "");
    EXPECT_GT(cdd_package.pairStack.size(), 83u);
    // Operations give back the pairs they pushed, so the stack is empty between calls even after
    // it has grown.
    EXPECT_EQ(cdd_package.pairTop, 0u);
}

TEST_F(Operations, ReductionKeepsTheSetAndDropsInfeasiblePaths) {
    // x1 <= 3, x2 >= 5 and x2 - x1 <= 1: three levels, one path, no solution.
    const CDDHandle a(cdd_upper_clocks(1, 0, dbm_le(3)));
    const CDDHandle b(cdd_upper_clocks(0, 2, dbm_le(-5)));
    const CDDHandle c(cdd_upper_clocks(2, 1, dbm_le(1)));
    const CDDHandle ab(cdd_and(a, b));
    const CDDHandle abc(cdd_and(ab, c));
    // cdd_and treats the three levels separately and does not see the conflict: x2 <= x1 + 1 <= 4
    // contradicts x2 >= 5. Only reduction combines the constraints along a path.
    ASSERT_NE(abc.get(), cdd_false);
    EXPECT_EQ(cdd_reduce(abc), cdd_false);
    EXPECT_EQ(cdd_apply_reduce(ab, c, cdd_op_and), cdd_false);

    zone_oracle::ZoneGenerator gen(303);
    for (int k = 0; k < 30; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen, false);
        const RandomZone zc = random_zone(gen);
        const CDDHandle x(za.dbm.data(), kDim);
        const CDDHandle y(zb.dbm.data(), kDim);
        const CDDHandle z(zc.dbm.data(), kDim);
        const CDDHandle xy(cdd_minus(x, y));
        auto expected = [&](const Point& p) {
            return in_zone(p, za.constraints) && !in_zone(p, zb.constraints) &&
                   in_zone(p, zc.constraints);
        };
        const CDDHandle plain(cdd_and(xy, z));
        // The same set is reached in two ways, by cdd_and followed by cdd_reduce and by
        // cdd_apply_reduce in one pass. Both are held to the points and to feasible paths, not to
        // each other's nodes.
        const CDDHandle reduced(cdd_reduce(plain));
        EXPECT_EQ(disagreement(reduced, expected), "");
        EXPECT_TRUE(paths_feasible(reduced));
        // Reducing a second time must change nothing, down to the reference.
        EXPECT_EQ(cdd_reduce(reduced), reduced.get());
        const CDDHandle onePass(cdd_apply_reduce(xy, z, cdd_op_and));
        EXPECT_EQ(disagreement(onePass, expected), "");
        EXPECT_TRUE(paths_feasible(onePass));
        const CDDHandle onePassXor(cdd_apply_reduce(x, y, cdd_op_xor));
        EXPECT_EQ(disagreement(onePassXor,
                               [&](const Point& p) {
                                   return in_zone(p, za.constraints) != in_zone(p, zb.constraints);
                               }),
                  "");
        EXPECT_TRUE(paths_feasible(onePassXor));
        bool any = false;
        for_each_grid_point([&](const Point& p) { any = any || expected(p); });
        // A reduced diagram is false exactly when its set is empty. This can be read from the grid
        // because the set lies inside a zone, whose diagram keeps clocks at 0 or above.
        EXPECT_EQ(reduced.get() != cdd_false, any);
    }
}

// Take zones out of a diagram until it is empty; they must be disjoint and
// cover exactly the diagram's points.
void split_and_check(cdd_ref_t diagram, const std::function<bool(const Point&)>& expected) {
    std::vector<Matrix> zones;
    // The function holds its own reduced copy, so the caller's diagram is not consumed.
    CDDHandle rest(cdd_reduce(diagram));
    int steps = 0;
    while (rest.get() != cdd_false) {
        // Bounds the loop in case extraction stops making progress. The ASSERT returns from this
        // helper only, and the caller goes on.
        ASSERT_LT(++steps, 200) << "extraction does not end";
        Matrix z(kDim * kDim);
        // One call writes one zone to z and returns the diagram without it. Reducing the rest
        // turns leftovers without a solution into cdd_false, which is what ends the loop.
        rest = cdd_extract_dbm(rest, z.data(), kDim);
        rest = cdd_reduce(rest);
        // A marked matrix stands for a path without a solution in non-negative clocks. It is
        // progress but not a zone, so it is not kept.
        if (z[0] != dbm_empty_mark) zones.push_back(z);
    }
    std::string where;
    for_each_grid_point([&](const Point& p) {
        int inside = 0;
        for (const Matrix& z : zones) inside += in_dbm(p, z.data(), kDim) ? 1 : 0;
        // More than one zone at a point means an overlap, and a wrong single hit means a point
        // lost or added. The first such point is kept.
        if (where.empty() && (inside > 1 || (inside == 1) != expected(p))) {
            where = "point " + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                    std::to_string(p[3]) + " in " + std::to_string(inside) + " zones";
        }
    });
    EXPECT_EQ(where, "");
}

TEST_F(Operations, ZonesComeBackOut) {
    zone_oracle::ZoneGenerator gen(404);
    // One zone comes back as itself, leaving nothing.
    for (int k = 0; k < 20; ++k) {
        const RandomZone z = random_zone(gen, k % 2 == 0);
        const CDDHandle d(z.dbm.data(), kDim);
        Matrix out(kDim * kDim);
        EXPECT_EQ(cdd_extract_dbm(d, out.data(), kDim), cdd_false);
        // The generated matrix is closed, and closed matrices of equal zones are equal, so the
        // entries can be compared one by one.
        EXPECT_EQ(out, z.dbm);
    }
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen);
        const RandomZone zc = random_zone(gen, false);
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle c(zc.dbm.data(), kDim);
        const CDDHandle ab(cdd_or(a, b));
        const CDDHandle d(cdd_minus(ab, c));
        split_and_check(d, [&](const Point& p) {
            return (in_zone(p, za.constraints) || in_zone(p, zb.constraints)) &&
                   !in_zone(p, zc.constraints);
        });
    }
}

// The complement of a zone has paths whose only solutions have negative
// clocks; taking them out writes the empty mark and still ends.
TEST_F(Operations, SplittingAComplementEnds) {
    zone_oracle::ZoneGenerator gen(505);
    for (int k = 0; k < 10; ++k) {
        const RandomZone z = random_zone(gen);
        const CDDHandle d(z.dbm.data(), kDim);
        // The predicate is asked only at grid points, while the complement also holds negative
        // clock values that no extracted zone can represent.
        split_and_check(cdd_not(d), [&](const Point& p) { return !in_zone(p, z.constraints); });
    }
    Matrix out(kDim * kDim);
    // x1 < 0 is a non-false diagram without a valid zone: one call uses it up and leaves just the
    // mark in the first entry.
    const CDDHandle negative(cdd_upper_clocks(1, 0, dbm_lt(0)));
    EXPECT_EQ(cdd_extract_dbm(negative, out.data(), kDim), cdd_false);
    EXPECT_EQ(out[0], dbm_empty_mark);
}

TEST_F(Operations, InclusionOfZones) {
    zone_oracle::ZoneGenerator gen(606);
    Matrix empty(kDim * kDim);
    dbm_init_unconstrained(empty.data(), kDim);
    empty[0] = dbm_empty_mark;
    // A matrix marked empty gets the answer false here; callers must not expect true for the empty
    // zone.
    EXPECT_FALSE(cdd_contains(cdd_false, empty.data(), kDim));
    for (int k = 0; k < 40; ++k) {
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen);
        const RandomZone zq = random_zone(gen, k % 3 == 0);
        EXPECT_TRUE(cdd_contains(cdd_true, zq.dbm.data(), kDim));
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle d(cdd_or(a, b));
        // The zone may lie in the union although neither a nor b contains it alone, so inclusion
        // is worked out point by point over the whole of d.
        bool inside = true;
        for_each_grid_point([&](const Point& p) {
            if (in_zone(p, zq.constraints) && !in_cdd(d, p)) inside = false;
        });
        EXPECT_EQ(cdd_contains(d, zq.dbm.data(), kDim), inside) << "case " << k;
        EXPECT_TRUE(cdd_contains(a, za.dbm.data(), kDim));
    }
}

TEST_F(Operations, EquivalenceAndIntervalMerging) {
    zone_oracle::ZoneGenerator gen(707);
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen);
        const CDDHandle a(za.dbm.data(), kDim);
        const CDDHandle b(zb.dbm.data(), kDim);
        const CDDHandle ab(cdd_or(a, b));
        // The same union by De Morgan's rule with the operands swapped. The nested results are
        // passed on without handles and are released by the operation that takes them.
        const CDDHandle ba(cdd_not(cdd_and(cdd_not(b), cdd_not(a))));
        EXPECT_TRUE(cdd_equiv(ab, ba));
        bool same = true;
        for_each_grid_point([&](const Point& p) {
            if (in_zone(p, za.constraints) != in_zone(p, zb.constraints)) same = false;
        });
        EXPECT_EQ(cdd_equiv(a, b), same);

        const CDDHandle merged(cdd_merge_intervals(ab));
        // Merging may change nodes but not the set, and it must not add edges.
        EXPECT_TRUE(cdd_equiv(merged, ab));
        EXPECT_LE(cdd_edge_count(merged), cdd_edge_count(ab));
    }
    // Adjacent intervals of x1 whose children agree where it matters: for
    // x1 > 2, (x2 <= x1 or x2 <= 2) is x2 <= x1.
    const uint32_t level = cdd_pair_level(1, 0);
    const CDDHandle below(cdd_upper_clocks(2, 1, dbm_le(0)));
    const CDDHandle either(cdd_or(below, cdd_upper_clocks(2, 0, dbm_le(2))));
    // The children are raw references; below and either keep them alive while the node is built.
    const cdd_pair_t pairs[3] = {
        {cdd_false, dbm_lt(0)}, {either, dbm_le(2)}, {below, dbm_infinity}};
    const CDDHandle split(cdd_make_interval_node(level, pairs, 3));
    const CDDHandle merged(cdd_merge_intervals(split));
    EXPECT_TRUE(cdd_equiv(merged, split));
    ASSERT_EQ(cdd_node_level(merged), level);
    // The two upper intervals become one with the child either. Taking below instead would be
    // wrong: at x1 = 1 and x2 = 2 it is false, while the diagram holds that point. What remains is
    // x1 < 0 and x1 >= 0.
    EXPECT_EQ(cdd_node_pair_count(merged), 2u);
}

TEST_F(Operations, CountsAndChecks) {
    EXPECT_EQ(cdd_node_count(cdd_true), 0);
    const int level = cdd_add_bool_levels(1);
    const CDDHandle var(cdd_bdd_var(static_cast<uint32_t>(level)));
    EXPECT_EQ(cdd_node_count(var), 1);
    // Terminals are not counted as nodes, but the edges that lead to them are counted.
    EXPECT_EQ(cdd_edge_count(var), 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(cdd_node_count(cdd_null), -18);
    EXPECT_EQ(cdd_edge_count(cdd_null), -18);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CDD Error: -18\nCDD Error: -18\n");

    zone_oracle::ZoneGenerator gen(808);
    const RandomZone z = random_zone(gen);
    const CDDHandle d(z.dbm.data(), kDim);
    const CDDHandle e(cdd_or(d, var));
    // Marking leaves the visited bit set on the nodes, so a matching cdd_unmark has to follow.
    cdd_mark(e);
    EXPECT_NE(cdd_node_info(e) & cdd_visited_bit, 0u);
    cdd_unmark(e);
    EXPECT_EQ(cdd_node_info(e) & cdd_visited_bit, 0u);
    // The boolean level was added last and lies below the clock levels. In the union, d's paths to
    // false lead to one shared node for var, which adds exactly one.
    EXPECT_EQ(cdd_node_count(e), cdd_node_count(d) + 1);
    testing::internal::CaptureStderr();
    cdd_check(e);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A child whose reference was taken away from its parent is reported.
    const int second = cdd_add_bool_levels(1);
    const CDDHandle both(cdd_and(var, cdd_bdd_var(static_cast<uint32_t>(second))));
    const cdd_ref_t low = cdd_node_low(both);
    // One branch of the conjunction is constant and the other leads to the second variable; which
    // one is which depends on the stored polarity.
    const cdd_ref_t child = cdd_is_terminal(low) ? cdd_node_high(both) : low;
    ASSERT_FALSE(cdd_is_terminal(child));
    cdd_deref(child);
    testing::internal::CaptureStderr();
    cdd_check(both);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid CDD\n");
    // Gives the reference back before the handle both goes out of scope; otherwise releasing the
    // parent would release the child a second time.
    cdd_ref(child);
}

}  // namespace
