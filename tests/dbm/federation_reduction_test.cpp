// Reductions never change the set of points a federation covers, never add
// members, and do what each promises on small cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dbm/constrain.h"
#include "dbm/federation.h"
#include "dbm/intersection.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

// One row of the table that the property test runs: the call itself and a name for failure
// messages. A row's index is also its index in that test's totals.
struct Reduction {
    const char* name;
    std::function<void(Federation&)> run;
};

const std::vector<Reduction>& reductions() {
    // Built once on first use and shared after that, so the rows keep the indices the totals rely
    // on.
    static const std::vector<Reduction> all = {
        {"reduceIncluded", [](Federation& f) { f.reduceIncluded(); }},
        {"reduceByCover", [](Federation& f) { f.reduceByCover(); }},
        {"reduceByMerging", [](Federation& f) { f.reduceByMerging(); }},
        {"reduceByComplement", [](Federation& f) { f.reduceByComplement(); }},
        {"reduceByGroups", [](Federation& f) { f.reduceByGroups(); }},
        {"reduceByComponents", [](Federation& f) { f.reduceByComponents(); }},
    };
    return all;
}

// Federations whose members often touch, overlap, include each other and
// split convex zones: unions of pieces of a few zones.
Federation fragmented(ZoneGenerator& gen, uint32_t n) {
    Federation f(n);
    const int zones = gen.uniform(1, 3);
    for (int k = 0; k < zones; ++k) {
        const Matrix whole = random_matrix(gen, n);
        const Matrix cut = nearby_matrix(gen, whole, n);
        Federation pieces = Federation::difference(whole.data(), cut.data(), n);
        // The pieces are whole minus cut, so alone they leave a hole where the two overlap. Adding
        // cut back, in about half the cases, fills it, and the members then split a set that
        // covers all of whole.
        if (gen.uniform(0, 1) == 0) pieces.add(cut.data());
        // Appending keeps overlapping and included members for the reductions to find. It also
        // empties its argument, so pieces and extra are named locals.
        f.appendFederation(pieces);
    }
    Federation extra = random_federation(gen, n, 3);
    f.appendFederation(extra);
    return f;
}

TEST(FederationReductions, EveryReductionKeepsTheSetOfPoints) {
    ZoneGenerator gen(707);
    std::vector<uint32_t> before(reductions().size()), after(reductions().size());
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 40; ++c) {
            // Even cases split zones into pieces; odd ones draw random members, with the last flag
            // true for c = 1, 5, 9 and false for c = 3, 7, 11.
            const Federation original =
                c % 2 == 0 ? fragmented(gen, n) : random_federation(gen, n, 6, c % 4 == 1);
            for (size_t k = 0; k < reductions().size(); ++k) {
                const Reduction& r = reductions()[k];
                SCOPED_TRACE(std::string(r.name) + " n=" + std::to_string(n) + " case " +
                             std::to_string(c));
                // copy gets a list of its own as the reference, f gets another to be reduced, and
                // sharer shares f's. Without the second makePrivate the reduction would change
                // copy's list too and the comparison would prove nothing. sharer must come after
                // it, or f would leave the list they share.
                Federation copy = original;
                copy.makePrivate();
                Federation f = copy;
                f.makePrivate();
                const Federation sharer = f;  // the reduction runs on a shared head
                r.run(f);
                EXPECT_TRUE(well_formed(f));
                EXPECT_LE(f.size(), copy.size());
                EXPECT_EQ(first_difference(f, copy), "");
                EXPECT_EQ(f.head(), sharer.head());  // sharers see the reduced list
                before[k] += copy.size();
                after[k] += f.size();
            }
        }
    }
    // Each reduction really removes members on these inputs.
    for (size_t k = 0; k < reductions().size(); ++k) {
        // Totals are compared, not single cases, because one input may hold nothing to remove; a
        // single case must only not grow.
        EXPECT_LT(after[k], before[k]) << reductions()[k].name;
    }
}

TEST(FederationReductions, ReduceIncludedKeepsTheLaterOfEqualMembersAndOuterMembers) {
    Matrix a(4), inner(4);
    dbm_init_unconstrained(a.data(), 2);
    dbm_constrain(a.data(), 2, 1, 0, dbm_le(3));
    inner = a;
    dbm_constrain(inner.data(), 2, 1, 0, dbm_le(1));
    Federation f(2);
    FederationCell* cells[3];
    const DBMHandle first(a.data(), 2), later(a.data(), 2), small(inner.data(), 2);
    const DBMHandle* zones[3] = {&first, &small, &later};
    // setCells links the cells in the order first, small, later. Using add would already drop the
    // included zone and replace the equal one.
    for (int k = 0; k < 3; ++k) {
        cells[k] = Federation::allocateCell(nullptr);
        cells[k]->zone = *zones[k];
    }
    f.setCells(cells, 3);
    f.reduceIncluded();
    ASSERT_EQ(f.size(), 1u);
    // Both equal members have the same bounds, so only the handle's word tells which one survived.
    EXPECT_EQ(f.firstCell()->zone.word(), later.word());
}

// Over one clock: lo <= x <= hi, with strict ends where asked.
Matrix interval(int32_t lo, int32_t hi, bool strict_lo = false, bool strict_hi = false) {
    Matrix m(4);
    dbm_init_unconstrained(m.data(), 2);
    dbm_constrain(m.data(), 2, 1, 0, dbm_bound(hi, strict_hi));
    // A lower bound is a bound on 0 - x, so its sign flips: x >= 3 is entered as 0 - x <= -3.
    // Nothing here checks for an empty zone, so callers pass lo <= hi.
    dbm_constrain(m.data(), 2, 0, 1, dbm_bound(-lo, strict_lo));
    return m;
}

Federation of_intervals(std::initializer_list<Matrix> zones) {
    Federation f(2);
    for (const Matrix& m : zones) {
        FederationCell* cell = Federation::allocateCell(nullptr);
        cell->zone = DBMHandle(m.data(), 2);
        // pushCell is used instead of add, which would drop or replace included members before the
        // reduction under test could see them.
        f.pushCell(cell);
    }
    return f;
}

TEST(FederationReductions, MergingJoinsConvexPairsOnly) {
    // Both intervals hold the point 1, so their union is exactly [0, 2], which is convex.
    Federation adjacent = of_intervals({interval(0, 1), interval(1, 2)});
    adjacent.reduceByMerging();
    ASSERT_EQ(adjacent.size(), 1u);
    EXPECT_TRUE(adjacent.firstCell()->zone.equalsRaw(interval(0, 2).data()));

    // [0, 1) and (1, 2] both leave out the point 1. Their hull [0, 2] would add it, so the pair
    // must stay apart.
    Federation gap = of_intervals({interval(0, 1, false, true), interval(1, 2, true, false)});
    gap.reduceByMerging();
    EXPECT_EQ(gap.size(), 2u);

    // Over two clocks, squares side by side share both bounds of y.
    const auto square = [](int32_t x_lo, int32_t x_hi) {
        Matrix m(9);
        dbm_init_unconstrained(m.data(), 3);
        dbm_constrain(m.data(), 3, 1, 0, dbm_le(x_hi));
        dbm_constrain(m.data(), 3, 0, 1, dbm_le(-x_lo));
        // Only y's upper bound is set; the unconstrained zone already has y >= 0. The squares [0,
        // 1] x [0, 1] and [1, 2] x [0, 1] thus join to [0, 2] x [0, 1].
        dbm_constrain(m.data(), 3, 2, 0, dbm_le(1));
        return m;
    };
    Federation squares(3);
    squares.add(square(0, 1).data());
    squares.add(square(1, 2).data());
    squares.reduceByMerging();
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_TRUE(squares.firstCell()->zone.equalsRaw(square(0, 2).data()));
}

TEST(FederationReductions, CoverDropsMembersCoveredOnlyByOthersTogether) {
    // No single member contains [1, 3], but [0, 2] and [2, 4] together do. Those two must stay, as
    // only they reach below 1 and above 3.
    Federation covered = of_intervals({interval(0, 2), interval(1, 3), interval(2, 4)});
    covered.reduceByCover();
    EXPECT_EQ(covered.size(), 2u);
    EXPECT_EQ(first_difference(covered, of_intervals({interval(0, 4)})), "");

    // The containing member stands between the two it includes, so one is dropped from either side
    // of it.
    Federation outer = of_intervals({interval(1, 2), interval(0, 5), interval(3, 4)});
    outer.reduceByCover();
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_TRUE(outer.firstCell()->zone.equalsRaw(interval(0, 5).data()));
}

TEST(FederationReductions, ComplementKeepsItsListWhenTheRebuiltOneIsNotShorter) {
    Federation apart = of_intervals({interval(0, 1), interval(3, 4)});
    const FederationCell* first = apart.firstCell();
    apart.reduceByComplement();
    EXPECT_EQ(apart.size(), 2u);
    // The same cell, not just an equal zone, shows that the old list was kept.
    EXPECT_EQ(apart.firstCell(), first);

    // The three pieces fill [0, 3] without a gap, so one zone can replace them and the rebuilt
    // list is shorter.
    Federation pieces = of_intervals({interval(0, 1), interval(1, 2), interval(2, 3)});
    pieces.reduceByComplement();
    EXPECT_EQ(pieces.size(), 1u);
}

TEST(FederationReductions, ComponentsNeverJoinMembersWhoseClosuresAreApart) {
    ZoneGenerator gen(808);
    const uint32_t n = 3;
    for (int c = 0; c < 60; ++c) {
        const Federation original = fragmented(gen, n);
        // Groups of members connected by touching closures.
        std::vector<const DBMHandle*> members;
        // These pointers refer to zones in original's list. They stay valid because f gets a list
        // of its own before it is reduced.
        for (const DBMHandle& m : original) members.push_back(&m);
        std::vector<size_t> group(members.size());
        // Every member starts as its own group. Joining keeps the smaller label, so labels stay
        // member indices.
        for (size_t k = 0; k < members.size(); ++k) group[k] = k;
        bool joined = true;
        // Passes repeat until none joins anything, since a join can link groups through a third
        // member. Each join removes one label, so the loop ends.
        while (joined) {
            joined = false;
            for (size_t a = 0; a < members.size(); ++a) {
                for (size_t b = 0; b < members.size(); ++b) {
                    dbm_bound_t scratch[9];
                    if (group[a] != group[b] && dbm_intersect_relaxed(scratch, members[a]->bounds(),
                                                                      members[b]->bounds(), n)) {
                        // Both labels are copied before the relabelling, which overwrites group[a]
                        // and group[b] on the way.
                        const size_t from = std::max(group[a], group[b]);
                        const size_t to = std::min(group[a], group[b]);
                        for (size_t& g : group) g = g == from ? to : g;
                        joined = true;
                    }
                }
            }
        }
        Federation f = original;
        f.makePrivate();  // reductions change a shared list in place
        f.reduceByComponents();
        EXPECT_EQ(first_difference(f, original), "");
        // The points of each result member all lie in one group.
        for (const DBMHandle& m : f) {
            std::vector<size_t> seen;
            for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                if (!in_dbm(p, m.bounds(), n)) return;
                for (size_t k = 0; k < members.size(); ++k) {
                    if (in_dbm(p, members[k]->bounds(), n) &&
                        std::find(seen.begin(), seen.end(), group[k]) == seen.end()) {
                        seen.push_back(group[k]);
                    }
                }
            });
            // Two labels would mean that a result member spans groups that do not touch; none
            // would mean that no visited point of it lies in an original member.
            EXPECT_EQ(seen.size(), 1u);
        }
    }
    Federation apart = of_intervals({interval(0, 1), interval(3, 4), interval(6, 7)});
    apart.reduceByComponents();
    EXPECT_EQ(apart.size(), 3u);
}

}  // namespace
