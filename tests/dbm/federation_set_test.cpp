// Union, intersection and subtraction of federations, checked as sets of grid
// points against the brute-force zone oracle.

#include <gtest/gtest.h>

#include <vector>

#include "dbm/constrain.h"
#include "dbm/federation.h"
#include "dbm/intersection.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

bool in_matrix(const Point& p, const Matrix& m, uint32_t n) {
    return in_dbm(p, m.data(), n);
}

// A snapshot of the handles in list order. Comparing two of them is stricter than comparing
// points: it also notices replaced nodes and changed order, which is how the tests show that a
// source federation was left alone.
std::vector<uintptr_t> member_words(const Federation& f) {
    std::vector<uintptr_t> words;
    for (const DBMHandle& zone : f) words.push_back(zone.word());
    return words;
}

bool pairwise_disjoint(const Federation& f) {
    for (auto a = f.begin(); a != f.end(); ++a) {
        auto b = a;
        // b starts one past a, so each pair is tested once and no member is tested against itself.
        // Lists of no or one member count as disjoint.
        for (++b; b != f.end(); ++b) {
            if (dbm_intersects(a->bounds(), b->bounds(), f.dimension())) return false;
        }
    }
    return true;
}

constexpr int kCases = 60;

TEST(FederationSets, UnionCoversBothSides) {
    ZoneGenerator gen(101);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < kCases; ++c) {
            SCOPED_TRACE("n=" + std::to_string(n) + " case " + std::to_string(c));
            // The flags follow c % 2 and c % 3, so f and g go through all four combinations within
            // c = 0 to 3, while z's flag is the opposite of f's.
            const Federation f = random_federation(gen, n, 4, c % 2 == 0);
            const Federation g = random_federation(gen, n, 4, c % 3 == 0);
            const Matrix z = random_matrix(gen, n, c % 2 == 1);
            const auto f_or_g = [&](const Point& p) { return covers(f, p) || covers(g, p); };
            const auto f_or_z = [&](const Point& p) { return covers(f, p) || in_matrix(p, z, n); };
            // Taken before any operation, since the copies below share g's members and g must come
            // out unchanged.
            const std::vector<uintptr_t> g_words = member_words(g);

            Federation a = f;
            a.add(DBMHandle(z.data(), n));
            EXPECT_EQ(first_difference(a, f_or_z), "");
            Federation b = f;
            b.add(z.data());
            EXPECT_EQ(first_difference(b, f_or_z), "");
            Federation d = f;
            d.add(g);
            EXPECT_EQ(first_difference(d, f_or_g), "");
            EXPECT_EQ(member_words(g), g_words);

            Federation e = f;
            Federation moved = g;
            // Unlike add, unite empties its argument. moved starts as a copy of g, so this also
            // checks that taking its members does not take them from g.
            e.unite(moved);
            EXPECT_EQ(first_difference(e, f_or_g), "");
            EXPECT_TRUE(moved.isEmpty());
            moved.add(z.data());  // still usable
            EXPECT_EQ(moved.size(), 1u);
            EXPECT_EQ(member_words(g), g_words);

            Federation h = f;
            Federation appended = g;
            h.appendFederation(appended);
            // Appending drops nothing, not even duplicates, so the sizes add up exactly; the other
            // unions may end up with fewer members.
            EXPECT_EQ(h.size(), f.size() + g.size());
            EXPECT_EQ(first_difference(h, f_or_g), "");
            EXPECT_TRUE(appended.isEmpty());
            for (const Federation* r : {&a, &b, &d, &e, &h}) EXPECT_TRUE(well_formed(*r));
        }
    }
}

TEST(FederationSets, IntersectionKeepsCommonPoints) {
    ZoneGenerator gen(202);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < kCases; ++c) {
            SCOPED_TRACE("n=" + std::to_string(n) + " case " + std::to_string(c));
            const Federation f = random_federation(gen, n, 4, c % 2 == 0);
            const Federation g = random_federation(gen, n, 4, c % 3 == 0);
            // Every fourth case cuts with a zone near f's first member, where bounds nearly
            // coincide. An empty f has no first member to start from, so it gets a random zone.
            const Matrix z = c % 4 == 0 && !f.isEmpty()
                                 ? nearby_matrix(gen,
                                                 Matrix(f.firstCell()->zone.bounds(),
                                                        f.firstCell()->zone.bounds() + n * n),
                                                 n)
                                 : random_matrix(gen, n, false);
            const std::vector<uintptr_t> f_words = member_words(f);

            Federation a = f;
            a.intersect(z.data());
            EXPECT_EQ(first_difference(
                          a, [&](const Point& p) { return covers(f, p) && in_matrix(p, z, n); }),
                      "");
            Federation b = f;
            b.intersect(DBMHandle(z.data(), n));
            // a was just checked against the grid, so the handle overload only has to cover the
            // same points; its members may differ.
            EXPECT_EQ(first_difference(a, b), "");
            Federation d = f;
            d.intersect(g);
            EXPECT_EQ(
                first_difference(d, [&](const Point& p) { return covers(f, p) && covers(g, p); }),
                "");
            EXPECT_EQ(member_words(f), f_words);
            for (const Federation* r : {&a, &b, &d}) EXPECT_TRUE(well_formed(*r));
        }
    }
}

TEST(FederationSets, SubtractionLeavesExactlyTheDifference) {
    ZoneGenerator gen(303);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < kCases; ++c) {
            SCOPED_TRACE("n=" + std::to_string(n) + " case " + std::to_string(c));
            const Federation f = random_federation(gen, n, 4, c % 2 == 0);
            const Federation g = random_federation(gen, n, 3, c % 3 == 0);
            const Matrix z = random_matrix(gen, n, c % 2 == 1);
            const std::vector<uintptr_t> f_words = member_words(f);
            const auto f_minus_z = [&](const Point& p) {
                return covers(f, p) && !in_matrix(p, z, n);
            };

            Federation a = f;
            a.subtract(z.data());
            EXPECT_EQ(first_difference(a, f_minus_z), "");
            Federation b = f;
            b.subtract(DBMHandle(z.data(), n));
            EXPECT_EQ(first_difference(b, f_minus_z), "");
            Federation d = f;
            d.subtract(g);
            EXPECT_EQ(
                first_difference(d, [&](const Point& p) { return covers(f, p) && !covers(g, p); }),
                "");
            EXPECT_EQ(member_words(f), f_words);

            // y's flag is the opposite of z's, so the two operands of the zone difference are
            // drawn with different settings.
            const Matrix y = random_matrix(gen, n, c % 2 == 0);
            const Federation pieces = Federation::difference(y.data(), z.data(), n);
            EXPECT_EQ(first_difference(pieces,
                                       [&](const Point& p) {
                                           return in_matrix(p, y, n) && !in_matrix(p, z, n);
                                       }),
                      "");
            // Only the pieces of one zone have to be disjoint. Members of f may overlap already,
            // so subtracting from f can leave overlapping results.
            EXPECT_TRUE(pairwise_disjoint(pieces));
            for (const Federation* r : {&a, &b, &d}) EXPECT_TRUE(well_formed(*r));
            EXPECT_TRUE(well_formed(pieces));
        }
    }
}

// Each call reads its argument while changing the same object, so emptying or relinking one side
// too early would lose members. original keeps the reference set, and f is assigned from it again
// before each call.
TEST(FederationSets, SameFederationAsBothArguments) {
    ZoneGenerator gen(404);
    for (int c = 0; c < 20; ++c) {
        const Federation original = random_federation(gen, 3, 4);
        const auto same = [&](const Point& p) { return covers(original, p); };
        Federation f = original;
        f.subtract(f);
        EXPECT_TRUE(f.isEmpty());
        f = original;
        f.intersect(f);
        EXPECT_EQ(first_difference(f, same), "");
        f = original;
        f.add(f);
        EXPECT_EQ(first_difference(f, same), "");
        f = original;
        // unite normally leaves its argument empty; when that is the object itself, the points
        // must stay.
        f.unite(f);
        EXPECT_EQ(first_difference(f, same), "");
        f = original;
        f.appendFederation(f);
        // Appending to itself doubles the list, so 3 members become 6, instead of emptying it as a
        // separate argument would be.
        EXPECT_EQ(f.size(), 2 * original.size());
        EXPECT_EQ(first_difference(f, same), "");
        f = original;
        // The hull may cover more points than the members did, so the set is not compared here,
        // only the structure.
        f.convexUnion(f);
        EXPECT_TRUE(well_formed(f));
        EXPECT_EQ(original.relation(original), dbm_relation_equal);
        EXPECT_TRUE(well_formed(original));
    }
}

// Over one clock: lo <= x <= hi, with strict ends where asked.
Matrix interval(int32_t lo, int32_t hi, bool strict_lo = false, bool strict_hi = false) {
    Matrix m(4);
    dbm_init_unconstrained(m.data(), 2);
    dbm_constrain(m.data(), 2, 1, 0, dbm_bound(hi, strict_hi));
    // x >= lo is stored as 0 - x <= -lo: lo = 3 gives the bound -3, strict when x = 3 itself is to
    // be left out.
    dbm_constrain(m.data(), 2, 0, 1, dbm_bound(-lo, strict_lo));
    return m;
}

TEST(FederationSets, EdgeCasesOfAddingAndSubtracting) {
    // Fresh, private federations: a shared one would first be copied, which
    // reverses its list.
    const auto two_intervals = [] {
        Federation f(2);
        f.add(interval(0, 1).data());
        f.add(interval(3, 4).data());
        return f;
    };
    const Federation f = two_intervals();

    // A zone that meets no member: every member stays, in reverse order.
    Federation a = two_intervals();
    const std::vector<uintptr_t> words = member_words(a);
    a.subtract(interval(6, 7).data());
    // Comparing words shows that the same nodes were moved and not copied, and pins the reversed
    // order, which a point comparison could not see.
    EXPECT_EQ(member_words(a), (std::vector<uintptr_t>{words[1], words[0]}));

    // The whole space, or any zone from a one-clock federation, leaves nothing.
    Matrix all(4);
    dbm_init_unconstrained(all.data(), 2);
    Federation b = f;
    b.subtract(all.data());
    EXPECT_TRUE(b.isEmpty());
    // Losing the last member must not lose the dimension, or later additions would not fit.
    EXPECT_EQ(b.dimension(), 2u);
    // With dimension 1 the matrix is the single bound 0 <= 0. There is no clock to cut on, so
    // every zone is the same and the difference is empty.
    const dbm_bound_t one[1] = {dbm_le_zero};
    Federation c(one, 1);
    c.subtract(one);
    EXPECT_TRUE(c.isEmpty());

    // One cutting constraint: one piece, the complement of that bound.
    const Federation pieces =
        Federation::difference(interval(0, 4).data(), interval(0, 2).data(), 2);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces.firstCell()->zone.equalsRaw(interval(2, 4, true).data()));

    // A zone strictly inside a member changes nothing; an equal one replaces
    // the member, in front; one containing members removes them.
    Federation d = two_intervals();
    const std::vector<uintptr_t> d_words = member_words(d);
    d.add(interval(0, 0).data());
    EXPECT_EQ(member_words(d), d_words);
    const DBMHandle equal(interval(3, 4).data(), 2);
    d.add(equal);
    EXPECT_EQ(d.size(), 2u);
    // The word is that of the handle passed in, so the old member was replaced and the new one was
    // not discarded as a duplicate.
    EXPECT_EQ(d.firstCell()->zone.word(), equal.word());
    d.add(interval(0, 5).data());
    EXPECT_EQ(d.size(), 1u);

    // A zone inside several shared members comes out once.
    Federation e(2);
    // Neither [0, 5] nor [1, 6] contains the other, yet both cut with [2, 3] give [2, 3]. The
    // intersection must drop the repeat.
    const DBMHandle wide(interval(0, 5).data(), 2);
    e.add(wide);
    FederationCell* again = Federation::allocateCell(nullptr);
    again->zone = DBMHandle(interval(1, 6).data(), 2);
    e.pushCell(again);
    // Sharing the list makes the intersection work on shared cells; sharer keeping two members
    // shows that they were not changed under it.
    Federation sharer = e;
    e.intersect(interval(2, 3).data());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(e.firstCell()->zone.equalsRaw(interval(2, 3).data()));
    EXPECT_EQ(sharer.size(), 2u);

    // An empty zone or federation empties; an empty federation stays empty.
    Federation g = f;
    g.intersect(DBMHandle::empty(2));
    EXPECT_TRUE(g.isEmpty());
    g = f;
    g.intersect(Federation(2));
    EXPECT_TRUE(g.isEmpty());
    g.intersect(interval(0, 1).data());
    EXPECT_TRUE(g.isEmpty());
}

}  // namespace
