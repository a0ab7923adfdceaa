// Federations: heads and cells from their pools, copy-on-write of the member
// list, construction and re-dimensioning, and the member-wise operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "dbm/constrain.h"
#include "dbm/dbm_pool.h"
#include "dbm/delay.h"
#include "dbm/dimension.h"
#include "dbm/extrapolation.h"
#include "dbm/federation.h"
#include "dbm/free_clock.h"
#include "dbm/relaxation.h"
#include "dbm/unconstrained.h"
#include "dbm/update.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

// Handle words identify nodes, so equal vectors mean the same nodes in the same order. A write
// into a node in place would leave its word as it was, so tests that guard contents compare
// matrices as well.
std::vector<uintptr_t> member_words(const Federation& f) {
    std::vector<uintptr_t> words;
    for (const DBMHandle& zone : f) words.push_back(zone.word());
    return words;
}

// The bounds are copied out in list order, n * n for a member, so the result is a snapshot that
// later changes to the federation or its nodes cannot reach.
std::vector<Matrix> member_matrices(const Federation& f) {
    std::vector<Matrix> out;
    const uint32_t n = f.dimension();
    for (const DBMHandle& zone : f) out.emplace_back(zone.bounds(), zone.bounds() + n * n);
    return out;
}

// x <= hi and x >= lo over one clock.
Matrix interval(int32_t lo, int32_t hi) {
    Matrix m(4);
    dbm_init_unconstrained(m.data(), 2);
    dbm_constrain(m.data(), 2, 1, 0, dbm_le(hi));
    // Entry (0, 1) bounds 0 - x, so the lower bound goes in negated: interval(3, 4) puts <= 4 at
    // (1, 0) and <= -3 at (0, 1). The results of the two calls are not looked at, so callers must
    // pass lo <= hi.
    dbm_constrain(m.data(), 2, 0, 1, dbm_le(-lo));
    return m;
}

TEST(FederationPools, BlocksHold200HeadsAnd600CellsAndFreshCellsAreEmpty) {
    DBMPool::initialise(false);  // start from empty pools
    ASSERT_EQ(Federation::headBlockCount(), 0u);
    {
        std::vector<Federation> heads;
        for (int k = 0; k < 200; ++k) heads.emplace_back(3);
        EXPECT_EQ(Federation::headBlockCount(), 1u);
        // The 201st live head no longer fits the first block of 200.
        heads.emplace_back(3);
        EXPECT_EQ(Federation::headBlockCount(), 2u);
    }
    // The vector has given back its 201 heads, but both blocks stay with the pool, so 2 * 200 are
    // free. The count holds only while no other federation is alive.
    EXPECT_EQ(Federation::freeHeadCount(), 400u);

    std::vector<FederationCell*> cells;
    for (int k = 0; k < 600; ++k) {
        cells.push_back(Federation::allocateCell(nullptr));
        EXPECT_EQ(cells.back()->zone.word(), DBMHandle::emptyWord(1));
    }
    EXPECT_EQ(Federation::cellBlockCount(), 1u);
    cells.push_back(Federation::allocateCell(nullptr));
    EXPECT_EQ(Federation::cellBlockCount(), 2u);
    for (FederationCell* cell : cells) Federation::releaseCell(cell);
    // The 601 cells took two blocks of 600; with the last one released, both blocks are free in
    // full.
    EXPECT_EQ(Federation::freeCellCount(), 1200u);
}

TEST(Federation, CopyOnWriteReversesThePrivateCopyAndLeavesSharersAlone) {
    ZoneGenerator gen(3);
    Federation f(3);
    for (int k = 0; k < 4; ++k) f.add(random_matrix(gen, 3).data());
    const std::vector<uintptr_t> original = member_words(f);
    Federation g = f;
    EXPECT_EQ(g.head(), f.head());
    EXPECT_EQ(f.head()->refCount, 2u);

    // Only the head and the list are split here. The zones themselves stay shared between f and g,
    // which is what makes the changes further down a real test.
    g.makePrivate();
    EXPECT_NE(g.head(), f.head());
    std::vector<uintptr_t> reversed = original;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(member_words(g), reversed);  // same nodes, reverse order
    EXPECT_EQ(member_words(f), original);

    // A change through g never shows through f, even on shared nodes.
    const std::vector<Matrix> before = member_matrices(f);
    // The nodes of g are still those of f, so g must get nodes of its own before bounds are
    // written. The matrices of f would reveal a write in place; its words alone would not.
    g.future();
    g.constrain(1, 0, dbm_le(1));
    EXPECT_EQ(member_matrices(f), before);
    EXPECT_EQ(member_words(f), original);
}

TEST(Federation, NoOpUpdatesDoNotEvenCopyTheHead) {
    ZoneGenerator gen(4);
    Federation f(random_matrix(gen, 3).data(), 3);
    Federation g = f;
    // Each of these gives a clock its own value: x2 := x2, x1 := x1 + 0 twice. The unchanged head
    // shows that g still shares the list of f after all three.
    g.copyClock(2, 2);
    g.shiftClock(1, 0);
    g.updateClock(1, 1, 0);
    EXPECT_EQ(g.head(), f.head());
}

TEST(Federation, ConstraintsRemoveEmptiedMembers) {
    Federation f(2);
    f.add(interval(0, 1).data());
    f.add(interval(3, 4).data());
    f.add(interval(5, 6).data());
    Federation sharer = f;
    // [0, 1] stays as it is, [3, 4] is cut to [3, 3] and [5, 6] becomes empty and leaves the list,
    // so two of the three remain.
    EXPECT_TRUE(f.constrain(1, 0, dbm_le(3)));  // x <= 3
    EXPECT_EQ(f.size(), 2u);
    EXPECT_TRUE(well_formed(f));
    EXPECT_EQ(sharer.size(), 3u);
    // As a bound on 0 - x, x > 10 reads < -10. Both remaining members end at 3 or below, so none
    // survives and the call returns false; the dimension outlives the members.
    EXPECT_FALSE(f.constrain(0, 1, dbm_lt(-10)));  // x > 10
    EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(f.dimension(), 2u);
}

TEST(Federation, AssignmentsAndBulkAccess) {
    ZoneGenerator gen(8);
    const Matrix a = random_matrix(gen, 3);
    Federation f(a.data(), 3);
    // An empty handle still carries a dimension, so this assignment both drops the member and
    // takes the federation from dimension 3 to 4.
    f.assign(DBMHandle::empty(4));
    EXPECT_TRUE(f.isEmpty());
    EXPECT_EQ(f.dimension(), 4u);

    // add gets a bare pointer without a size, so the federation must have the dimension of the
    // matrices before they are added.
    f.setDimension(3);
    f.add(a.data());
    f.add(random_matrix(gen, 3).data());
    Federation sharer = f;
    f.setUnconstrained();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(dbm_is_unconstrained(f.firstCell()->zone.bounds(), 3));
    EXPECT_EQ(sharer.size(), 2u);
    const FederationHead* head = f.head();
    f.setUnconstrained();  // already: nothing
    EXPECT_EQ(f.head(), head);
    f.setZero();
    // The nine entries are the whole 3 * 3 matrix. With every bound at <= 0, all clocks equal the
    // reference clock, which is the zone of the single point zero.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(f.firstCell()->zone.bounds()[k], dbm_le_zero);

    // takeCells hands the members of its private (reversed) copy over in list
    // order; setCells takes them back in array order.
    FederationCell* cells[8];
    const std::vector<uintptr_t> words = member_words(sharer);
    Federation taken = sharer;
    // taken still shares its list with sharer, so it is made private first and the cells come out
    // as words[1], words[0]. Until setCells takes them back, they are held only by the array; the
    // swap in between restores the order of sharer.
    const uint32_t count = taken.takeCells(cells);
    ASSERT_EQ(count, 2u);
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_EQ(cells[0]->zone.word(), words[1]);
    std::swap(cells[0], cells[1]);
    taken.setCells(cells, count);
    EXPECT_EQ(member_words(taken), words);

    // removeHandle goes by node identity, not by equal contents.
    const DBMHandle equal_copy(sharer.firstCell()->zone.bounds(), 3);
    EXPECT_FALSE(taken.removeHandle(equal_copy));
    // The handle comes from sharer, but taken holds the same node, words[0], so it is found and
    // words[1] is left.
    EXPECT_TRUE(taken.removeHandle(sharer.firstCell()->zone));
    EXPECT_EQ(member_words(taken), (std::vector<uintptr_t>{words[1]}));
}

// The members as given, without pruning.
Federation members_of(const std::vector<Matrix>& zones, uint32_t n) {
    Federation f(n);
    for (const Matrix& m : zones) {
        // A fresh cell holds the empty zone of dimension 1, so its zone has to be set before the
        // cell joins a list of dimension n.
        FederationCell* cell = Federation::allocateCell(nullptr);
        cell->zone = DBMHandle(m.data(), n);
        f.pushCell(cell);
    }
    return f;
}

TEST(Federation, HashIgnoresMemberOrderAndInterningKeepsOrder) {
    ZoneGenerator gen(12);
    std::vector<Matrix> zones;
    for (int k = 0; k < 5; ++k) zones.push_back(random_matrix(gen, 4));
    Federation f = members_of(zones, 4);
    // f, g and h get the same five matrices in three orders and with nodes built separately, so
    // equal hashes can rest neither on the order nor on node identity.
    std::shuffle(zones.begin(), zones.end(), gen.rng());
    Federation g = members_of(zones, 4);
    std::reverse(zones.begin(), zones.end());
    Federation h = members_of(zones, 4);
    EXPECT_EQ(f.hash(), g.hash());
    EXPECT_EQ(f.hash(), h.hash());

    const std::vector<Matrix> before = member_matrices(f);
    f.intern();
    h.intern();
    EXPECT_EQ(member_matrices(f), before);
    // f and h list their members in different orders, so the words are sorted before they are
    // compared.
    std::vector<uintptr_t> fw = member_words(f), hw = member_words(h);
    std::sort(fw.begin(), fw.end());
    std::sort(hw.begin(), hw.end());
    EXPECT_EQ(fw, hw);  // equal zones now share nodes
}

TEST(Federation, ChangingTheDimension) {
    ZoneGenerator gen(21);
    Federation f(4);
    f.add(random_matrix(gen, 4).data());
    f.add(random_matrix(gen, 4).data());
    const std::vector<Matrix> before = member_matrices(f);

    // Equal clock sets change nothing but still give the index table.
    const uint32_t bits = 0b1111;
    uint32_t table[32];
    // The value 99 is no index that can occur here, so entries the call leaves alone can be told
    // from written ones.
    std::fill(std::begin(table), std::end(table), 99u);
    const FederationHead* head = f.head();
    f.changeDimension(&bits, &bits, 1, table);
    EXPECT_EQ(f.head(), head);
    EXPECT_EQ(member_matrices(f), before);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(table[k], k);

    // Dropping clock 2 and adding clock 4: every member as the zone function
    // re-dimensions it.
    const uint32_t wider = 0b11011;
    Federation g = f;
    g.changeDimension(&bits, &wider, 1, table);
    EXPECT_EQ(g.dimension(), 4u);
    EXPECT_EQ(member_matrices(f), before);
    uint32_t expected_table[32];
    std::vector<Matrix> expected;
    for (const Matrix& m : before) {
        Matrix out(16);
        dbm_change_dimension(m.data(), out.data(), 4, &bits, &wider, 1, expected_table);
        expected.push_back(out);
    }
    std::vector<Matrix> got = member_matrices(g);
    std::reverse(got.begin(), got.end());  // the private copy was reversed
    EXPECT_EQ(got, expected);
    // Clock 4 is the fourth of the clocks 0, 1, 3, 4, so its index is 3.
    EXPECT_EQ(table[4], 3u);

    // Down to one clock: the shared one-clock zone, and of the index table
    // only entry 0 is written, whichever clock is kept.
    const uint32_t one_clock = 0b100;
    std::fill(std::begin(table), std::end(table), 99u);
    g.changeDimension(&wider, &one_clock, 1, table);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g.firstCell()->zone.node(), DBMPool::zeroNode());
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[2], 99u);
    // The count of 0 is what matters; the array has an element only because C++ has no arrays of
    // length zero. No clocks leads to the same one-clock zone.
    const int32_t no_clocks[1] = {0};
    f.changeDimension(no_clocks, 0);
    EXPECT_EQ(f.firstCell()->zone.node(), DBMPool::zeroNode());
}

TEST(Federation, MemberWiseOperationsApplyTheZoneOperationToEachMember) {
    ZoneGenerator gen(44);
    const int32_t max[4] = {0, 2, 1, dbm_no_max_constant};
    const int32_t lower[4] = {0, 1, 3, 0};
    using F = Federation&;
    using M = dbm_bound_t*;
    struct Case {
        const char* name;
        std::function<void(F)> on_federation;
        std::function<void(M)> on_zone;
    };
    // As a constant, n can be used in the lambdas with empty capture lists. The arrays of
    // constants cannot be used that way, so the extrapolation cases capture by reference.
    const uint32_t n = 4;
    const std::vector<Case> cases = {
        {"future", [](F f) { f.future(); }, [](M m) { dbm_future(m, n); }},
        {"past", [](F f) { f.past(); }, [](M m) { dbm_past(m, n, 1); }},
        {"freeClock", [](F f) { f.freeClock(2); }, [](M m) { dbm_free_clock(m, n, 2); }},
        {"freeUp", [](F f) { f.freeUp(1); }, [](M m) { dbm_free_upper(m, n, 1); }},
        {"freeDown", [](F f) { f.freeDown(3); }, [](M m) { dbm_free_lower(m, n, 3); }},
        {"freeAllUp", [](F f) { f.freeAllUp(); }, [](M m) { dbm_free_all_upper(m, n); }},
        {"freeAllDown", [](F f) { f.freeAllDown(); }, [](M m) { dbm_free_all_lower(m, n); }},
        {"assignClock", [](F f) { f.assignClock(1, 3); },
         [](M m) { dbm_assign_clock(m, n, 1, 3); }},
        {"copyClock", [](F f) { f.copyClock(1, 2); }, [](M m) { dbm_copy_clock(m, n, 1, 2); }},
        {"shiftClock", [](F f) { f.shiftClock(2, -1); }, [](M m) { dbm_shift_clock(m, n, 2, -1); }},
        {"updateClock", [](F f) { f.updateClock(3, 1, 2); },
         [](M m) { dbm_assign_clock_sum(m, n, 3, 1, 2); }},
        {"relaxAll", [](F f) { f.relaxAll(); }, [](M m) { dbm_relax_all(m, n); }},
        {"relaxColumn", [](F f) { f.relaxColumn(0); }, [](M m) { dbm_relax_column(m, n, 0); }},
        {"relaxRow", [](F f) { f.relaxRow(2); }, [](M m) { dbm_relax_row(m, n, 2); }},
        {"extrapolateMax", [&](F f) { f.extrapolateMax(max); },
         [&](M m) { dbm_extrapolate_max(m, n, max); }},
        {"extrapolateDiagonalMax", [&](F f) { f.extrapolateDiagonalMax(max); },
         [&](M m) { dbm_extrapolate_diagonal_max(m, n, max); }},
        {"extrapolateLU", [&](F f) { f.extrapolateLU(lower, max); },
         [&](M m) { dbm_extrapolate_lu(m, n, lower, max); }},
        {"extrapolateDiagonalLU", [&](F f) { f.extrapolateDiagonalLU(lower, max); },
         [&](M m) { dbm_extrapolate_diagonal_lu(m, n, lower, max); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // f is made a sharer of original on purpose, so one run checks both the result and that
        // the other owner keeps its zones.
        const Federation original = random_federation(gen, n, 4, false);
        Federation f = original;
        const std::vector<Matrix> before = member_matrices(original);
        c.on_federation(f);
        std::vector<Matrix> expected = before;
        for (Matrix& m : expected) c.on_zone(m.data());
        std::reverse(expected.begin(), expected.end());  // f was a sharer
        // The comparison is exact in number, order and bounds, so an operation that merged or
        // dropped members would fail here even if it described the same set of points.
        EXPECT_EQ(member_matrices(f), expected);
        EXPECT_EQ(member_matrices(original), before);
    }
}

TEST(Federation, ConvexHullAndConvexUnion) {
    Federation f(2);
    f.add(interval(0, 1).data());
    f.add(interval(4, 5).data());
    f.add(interval(2, 3).data());
    // The hull of [0, 1], [4, 5] and [2, 3] is [0, 5]: the gaps are filled, and the order of
    // adding plays no part.
    f.convexHull();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f.firstCell()->zone.equalsRaw(interval(0, 5).data()));

    Federation g(2);
    // g starts without members, so the first union just gives [7, 8]. Adding [6, 6] makes it [6,
    // 8], and the two members of other stretch it to [1, 10].
    g.convexUnion(DBMHandle(interval(7, 8).data(), 2));
    g.convexUnion(interval(6, 6).data());
    Federation other(2);
    other.add(interval(1, 2).data());
    other.add(interval(9, 10).data());
    g.convexUnion(other);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(g.firstCell()->zone.equalsRaw(interval(1, 10).data()));
}

}  // namespace
