// The package's kernel: start and end, levels, the canonical node forms,
// reference counting with death and revival, unique-table growth and the
// report lines.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "cdd/error.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/level.h"
#include "cdd/node.h"
#include "cdd/node_constructors.h"
#include "cdd/node_table.h"
#include "cdd/package.h"
#include "cdd/page_arena.h"
#include "cdd/reference_count.h"
#include "tests/cdd/cdd_test_support.h"

namespace {

using namespace cdd_test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Pins down the exact numbers and return codes of the package's lowest layer. Tests on this
// fixture get a started package with four clocks, which means six clock-pair levels; the tests in
// the Package group start and stop it themselves or run without it. Nodes are built through the
// constructors, which return the same reference for the same content, so plain equality of
// references checks the unique tables. Counts and dead bits are then read straight from nodes and
// tables. Errors come back as negative codes and as a line on stderr, which the tests capture.
class NodeStore : public PackageTest {};

uint32_t refs(cdd_ref_t r) {
    return cdd_node_refs(r);
}

TEST(Package, StartsOnceAndStopsHarmlessly) {
    ASSERT_EQ(cdd_init(96, 100, 10), 0);
    EXPECT_TRUE(cdd_is_initialised());
    CaptureStderr();
    // A second start is refused with an error, and the package already running has to be stopped
    // as usual.
    EXPECT_EQ(cdd_init(96, 100, 10), -5);
    EXPECT_EQ(GetCapturedStderr(), "CDD Error: -5\n");
    EXPECT_EQ(cdd_done(), 0);
    EXPECT_FALSE(cdd_is_initialised());
    EXPECT_EQ(cdd_done(), 0);
    // A handle on a terminal works with the package stopped.
    CDDHandle h;
    EXPECT_EQ(h.get(), cdd_false);
    EXPECT_EQ(std::string(cdd_version_string()), "KQ CDD package release 0.2");
    EXPECT_EQ(cdd_version(), 2);
}

// The level numbers hold the pairs of 1448 clocks (the reference clock
// included); a caller asks before registering more, and nothing is
// reported then.
TEST(Package, ClockLimit) {
    ASSERT_EQ(cdd_init(96, 100, 10), 0);
    // n clocks make n(n - 1)/2 pair levels: 1448 clocks give 1047628.
    EXPECT_EQ(cdd_max_clocks(), 1448);
    EXPECT_TRUE(cdd_clocks_fit(1448));
    EXPECT_FALSE(cdd_clocks_fit(1449));
    EXPECT_FALSE(cdd_clocks_fit(-1));
    CaptureStderr();
    // The refused call registers nothing, which is why the next one can still add 1000 and return
    // 1000 as the total.
    EXPECT_EQ(cdd_add_clocks(1449), -1);
    EXPECT_EQ(GetCapturedStderr(), "CDD Error: -1\n");
    EXPECT_EQ(cdd_add_clocks(1000), 1000);
    // The question is about clocks to add, not about the total: 1000 + 448 = 1448 still fits.
    EXPECT_TRUE(cdd_clocks_fit(448));
    EXPECT_FALSE(cdd_clocks_fit(449));
    cdd_done();
}

TEST(Package, ReportLines) {
    CaptureStderr();
    // The code is returned as well as printed, so a caller can report and return in one statement.
    EXPECT_EQ(cdd_report_error(-21), -21);
    cdd_gc_stats_t gc{100, 40, 1500, 2500, 3};
    cdd_print_gc_stats(&gc);
    // Times are given in milliseconds and printed in seconds with one decimal: 40 becomes 0.0s and
    // 160 becomes 0.2s.
    cdd_rehash_stats_t rehash{7, 512, 1025, 2048, 2, 40, 160};
    cdd_print_rehash_stats(&rehash);
    EXPECT_EQ(GetCapturedStderr(),
              "CDD Error: -21\n"
              "Garbage collection #3: 100 nodes / 40 free / 1.5s / 2.5s total\n"
              "Rehash #2: level 7 / 512 buckets / 1025 keys / 2048 max / 0.0s / 0.2s total\n");
}

// The node arena hands out offsets within its 4 GiB offset space only.
TEST_F(NodeStore, ArenaRefusesBeyondItsReservation) {
    const uint32_t pages = cdd_arena_pages();
    // The request is 65536 bytes short of the whole 4 GiB space. It must fail without taking a
    // page, and so must a request for nothing.
    EXPECT_THROW(cdd_arena_take(0xffff0000u), std::bad_alloc);
    EXPECT_THROW(cdd_arena_take(0), std::bad_alloc);
    EXPECT_EQ(cdd_arena_pages(), pages);
    // The failed requests leave the arena usable: the next page is aligned and counts as exactly
    // one.
    const uint32_t offset = cdd_arena_take(cdd_page_size);
    EXPECT_EQ(offset % cdd_page_size, 0u);
    EXPECT_EQ(cdd_arena_pages(), pages + 1);
}

// Address space is reserved a slot at a time as pages are taken; a block
// larger than a slot gets a run of slots of its own. Every page stays
// writable where its offset says.
TEST_F(NodeStore, ArenaGrowsBySlots) {
    EXPECT_LE(cdd_arena_reserved(), cdd_slot_size + cdd_page_size);
    std::vector<uint32_t> pages;
    for (uint32_t k = 0; k < 300; ++k) pages.push_back(cdd_arena_take(cdd_page_size));
    const uint32_t big = 20u << 20;
    const uint32_t block = cdd_arena_take(big);
    EXPECT_EQ(block % cdd_slot_size, 0u);
    EXPECT_LE(cdd_arena_reserved(), 4 * cdd_slot_size + 4 * cdd_page_size);
    // All pages are written before one is read back, so two offsets that shared memory would show
    // up as an overwritten value.
    for (uint32_t k = 0; k < pages.size(); ++k) cdd_arena_words(pages[k])[0] = k;
    for (uint32_t offset = block; offset < block + big; offset += cdd_page_size) {
        cdd_arena_words(offset)[1] = offset;
    }
    for (uint32_t k = 0; k < pages.size(); ++k) EXPECT_EQ(cdd_arena_words(pages[k])[0], k);
    for (uint32_t offset = block; offset < block + big; offset += cdd_page_size) {
        EXPECT_EQ(cdd_arena_words(offset)[1], offset);
    }
    // The nodes made before the growth are still there.
    EXPECT_EQ(cdd_node_level(cdd_false), cdd_terminal_level);
}

TEST_F(NodeStore, LevelsFollowTheClockPairs) {
    ASSERT_EQ(cdd_level_count(), 6);
    // For i > j the pair (i, j) has number i(i - 1)/2 + j, so (3, 1) is 3 + 1 = 4. The order of
    // the arguments to cdd_pair_level does not matter.
    const int expected[6][2] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}};
    for (int level = 0; level < 6; ++level) {
        const cdd_level_t* l = cdd_get_level(level);
        EXPECT_EQ(l->type, cdd_level_clock_difference);
        EXPECT_EQ(l->i, expected[level][0]);
        EXPECT_EQ(l->j, expected[level][1]);
        EXPECT_EQ(l->pair, level);
    }
    EXPECT_EQ(cdd_pair_level(3, 1), 4u);
    EXPECT_EQ(cdd_pair_level(1, 3), 4u);

    // The return value is the first new level, so 6 and 7 are boolean.
    EXPECT_EQ(cdd_add_bool_levels(2), 6);
    EXPECT_EQ(cdd_get_level(7)->type, cdd_level_boolean);
    // Clocks added later come after the boolean levels.
    EXPECT_EQ(cdd_add_clocks(1), 5);
    EXPECT_EQ(cdd_level_count(), 12);
    // Pair (4, 0) has pair number 6, but the two boolean levels before it move its level to 8.
    // Code must therefore not take a pair number for a level.
    EXPECT_EQ(cdd_pair_level(4, 0), 8u);
    EXPECT_EQ(cdd_pair_level(2, 4), 10u);

    std::vector<uint32_t> mask(12, 0);
    // Marks the levels that involve clock 2: (2,0), (2,1), (3,2) and (4,2), the last at level 10.
    // The mask needs one entry for each level.
    cdd_clock_levels(mask.data(), 2);
    EXPECT_EQ(mask, (std::vector<uint32_t>{0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
}

TEST_F(NodeStore, BooleanNodesAreCanonical) {
    const int level = cdd_add_bool_levels(2);
    const cdd_ref_t var = cdd_bdd_var(level + 1);
    // A node with equal children decides nothing, so the child itself is returned.
    EXPECT_EQ(cdd_make_bool_node(level, var, var), var);

    // A complemented low child is pushed up to the reference.
    const cdd_ref_t node = cdd_make_bool_node(level, cdd_not(var), cdd_true);
    EXPECT_EQ(cdd_complement_bit(node), 1u);
    EXPECT_EQ(cdd_node_low(node), var);
    EXPECT_EQ(cdd_node_high(node), cdd_false);
    EXPECT_EQ(cdd_make_bool_node(level, var, cdd_false), cdd_not(node));
    EXPECT_EQ(cdd_bdd_var(level + 1), var);
}

TEST_F(NodeStore, IntervalConstructors) {
    const cdd_pair_t one[1] = {{cdd_true, dbm_infinity}};
    EXPECT_EQ(cdd_make_interval_node(0, one, 1), cdd_true);

    // Empty and all-covering intervals are constants.
    EXPECT_EQ(cdd_interval(0, dbm_le(3), dbm_le(3)), cdd_false);
    EXPECT_EQ(cdd_interval(0, dbm_le(3), dbm_lt(3)), cdd_false);
    EXPECT_EQ(cdd_interval(0, cdd_minus_infinity, dbm_infinity), cdd_true);
    EXPECT_EQ(cdd_upper(0, dbm_infinity), cdd_true);
    EXPECT_EQ(cdd_upper(0, cdd_minus_infinity), cdd_false);
    // x2 - x2 is 0, so the answer is a constant: true if the interval holds 0. The lower bound
    // dbm_le(0) on the next line excludes it.
    EXPECT_EQ(cdd_interval_clocks(2, 2, cdd_minus_infinity, dbm_le(0)), cdd_true);
    EXPECT_EQ(cdd_interval_clocks(2, 2, dbm_le(0), dbm_le(4)), cdd_false);

    // 1 < x1 - x2 <= 3 either way round, and x1 - x3 < 2 likewise.
    const CDDHandle forward(cdd_interval_clocks(1, 2, dbm_le(1), dbm_le(3)));
    // Swapping the clocks negates the interval to -3 <= x2 - x1 < -1. As a lower bound, dbm_lt(-3)
    // lets -3 itself through.
    const CDDHandle backward(cdd_interval_clocks(2, 1, dbm_lt(-3), dbm_lt(-1)));
    EXPECT_EQ(forward.get(), backward.get());
    EXPECT_EQ(disagreement(forward,
                           [](const Point& p) {
                               const int d = p[1] - p[2];
                               return d > 8 && d <= 24;
                           }),
              "");
    const CDDHandle upper(cdd_upper_clocks(1, 3, dbm_lt(2)));
    EXPECT_EQ(disagreement(upper, [](const Point& p) { return p[1] - p[3] < 16; }), "");
    // x3 - x1 <= -2 is x1 - x3 >= 2, the complement of the set above, so it must be the same node
    // with the other polarity.
    EXPECT_EQ(cdd_upper_clocks(3, 1, dbm_le(-2)), cdd_not(upper.get()));
}

// The table limit given to cdd_init does not stop a node with more
// intervals: it gets a table of its own size.
TEST_F(NodeStore, NodesBeyondThePairLimitAreMade) {
    std::vector<cdd_pair_t> pairs;
    // Neighbouring children alternate, so no two intervals can be joined and all 97 pairs stay.
    for (int k = 0; k < 96; ++k) pairs.push_back({k % 2 == 0 ? cdd_false : cdd_true, dbm_le(k)});
    pairs.push_back({cdd_false, dbm_infinity});
    CaptureStderr();
    const CDDHandle node(cdd_make_interval_node(0, pairs.data(), 97));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_FALSE(cdd_is_terminal(node));
    EXPECT_EQ(cdd_node_pair_count(node), 97u);
    EXPECT_EQ(cdd_make_interval_node(0, pairs.data(), 97), node.get());
    EXPECT_EQ(disagreement(node,
                           [](const Point& p) {
                               // x1 in (k - 1, k] with odd k (below 96).
                               const int v = p[1];
                               // Rounds up to the end of the unit interval: with 8 steps to a
                               // unit, v = 8 gives 1 and v = 9 gives 2.
                               const int k = (v + zone_oracle::kUnit - 1) / zone_oracle::kUnit;
                               return k % 2 == 1;
                           }),
              "");
}

TEST_F(NodeStore, ReleasingTwiceIsReported) {
    const cdd_ref_t node = cdd_interval(0, dbm_le(1), dbm_le(2));
    cdd_ref(node);
    EXPECT_EQ(cdd_deref(node), 0);
    CaptureStderr();
    // The count is already 0, so the call is refused instead of wrapping below it.
    EXPECT_EQ(cdd_deref(node), -4);
    EXPECT_EQ(GetCapturedStderr(), "CDD Error: -4\n");
}

TEST_F(NodeStore, ReleasedNodesAreRevivedWithTheirChildren) {
    const uint32_t top = cdd_pair_level(1, 0);
    const cdd_ref_t child = cdd_interval(cdd_pair_level(2, 0), dbm_le(0), dbm_le(4));
    // Parent and child have three pairs each and share one table, but they sit on different levels
    // and so in different subtables.
    const cdd_pair_t pairs[3] = {
        {cdd_false, dbm_le(1)}, {child, dbm_le(2)}, {cdd_false, dbm_infinity}};
    const cdd_ref_t parent = cdd_make_interval_node(top, pairs, 3);
    cdd_node_table_t* table = cdd_interval_table(3);
    const uint32_t used = table->usedNodes;
    cdd_ref(parent);
    EXPECT_EQ(refs(child), 1u);

    // The parent's death releases its child, which dies in turn: two dead nodes in the table, one
    // in the parent's subtable.
    cdd_deref(parent);
    EXPECT_TRUE(cdd_node_is_dead(parent));
    EXPECT_TRUE(cdd_node_is_dead(child));
    EXPECT_EQ(table->deadNodes, 2u);
    EXPECT_EQ(table->usedNodes, used - 2);
    EXPECT_EQ(cdd_subtable(table, top)->dead, 1u);

    // Building it again finds the same node and restores its child.
    EXPECT_EQ(cdd_make_interval_node(top, pairs, 3), parent);
    EXPECT_FALSE(cdd_node_is_dead(parent));
    EXPECT_FALSE(cdd_node_is_dead(child));
    // The revived parent is back at count 0, not dead, and still holds its child. A node holds its
    // children from the moment it is made, not from its first reference.
    EXPECT_EQ(refs(parent), 0u);
    EXPECT_EQ(refs(child), 1u);
    EXPECT_EQ(table->deadNodes, 0u);
    EXPECT_EQ(table->usedNodes, used);
    EXPECT_EQ(cdd_subtable(table, top)->dead, 0u);
}

TEST_F(NodeStore, FreshResultsAreNeitherDeadNorRevived) {
    const cdd_ref_t child = cdd_interval(cdd_pair_level(2, 0), dbm_le(0), dbm_le(4));
    EXPECT_EQ(refs(child), 0u);
    EXPECT_FALSE(cdd_node_is_dead(child));
    // Finding it again changes nothing.
    EXPECT_EQ(cdd_interval(cdd_pair_level(2, 0), dbm_le(0), dbm_le(4)), child);
    EXPECT_EQ(refs(child), 0u);
    EXPECT_EQ(cdd_interval_table(3)->deadNodes, 0u);
}

TEST_F(NodeStore, CountSticksAt1023) {
    const cdd_ref_t node = cdd_interval(0, dbm_le(1), dbm_le(2));
    // At 1023 the true number of references is no longer known. The count then stays put in both
    // directions, and the node cannot die.
    for (int k = 0; k < 1030; ++k) cdd_ref(node);
    EXPECT_EQ(refs(node), 1023u);
    for (int k = 0; k < 1100; ++k) EXPECT_EQ(cdd_deref(node), 0);
    EXPECT_EQ(refs(node), 1023u);
    EXPECT_FALSE(cdd_node_is_dead(node));
}

// The hook receives only the statistics, so the vector to fill travels through the client pointer.
// The entry is copied out.
void record_rehash(cdd_rehash_stats_t* s) {
    static_cast<std::vector<cdd_rehash_stats_t>*>(cdd_client_pointer())->push_back(*s);
}

TEST_F(NodeStore, SubtableDoublesAtThe1025thKey) {
    std::vector<cdd_rehash_stats_t> seen;
    cdd_set_client_pointer(&seen);
    cdd_set_rehash_hook(record_rehash);
    const uint32_t level = cdd_pair_level(2, 1);
    std::vector<cdd_ref_t> nodes;
    // Distinct intervals on one level fill a single subtable. The new size has 2048 / 512 = 4 keys
    // to a bucket, so the 1024 keys before it filled 256 buckets.
    for (int k = 0; k < 1025; ++k) {
        if (k == 1024) {
            EXPECT_TRUE(seen.empty());
        }
        nodes.push_back(cdd_interval(level, dbm_le(k), dbm_le(k + 1)));
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].level, static_cast<int>(level));
    EXPECT_EQ(seen[0].buckets, 512);
    EXPECT_EQ(seen[0].keys, 1025);
    EXPECT_EQ(seen[0].capacity, 2048);
    EXPECT_EQ(seen[0].rehash, 1);
    const cdd_subtable_t* sub = cdd_subtable(cdd_interval_table(3), level);
    // 32 - 23 = 9 hash bits select one of 512 buckets; shift and bucket count have to change
    // together.
    EXPECT_EQ(sub->shift, 23u);
    EXPECT_EQ(sub->bucketCount, 512u);
    // Every node is still found after the split.
    for (int k = 0; k < 1025; ++k) {
        EXPECT_EQ(cdd_interval(level, dbm_le(k), dbm_le(k + 1)), nodes[static_cast<size_t>(k)]);
    }

    // The default printer's line for the next doubling.
    cdd_set_rehash_hook(cdd_print_rehash_stats);
    CaptureStderr();
    // Adds 1024 keys to the 1025 present, so the last one is the 2049th and exceeds 2048. The
    // rehash number goes on from the first doubling although the hook has changed.
    for (int k = 1025; k < 2049; ++k) cdd_interval(level, dbm_le(k), dbm_le(k + 1));
    EXPECT_EQ(GetCapturedStderr(),
              "Rehash #2: level " + std::to_string(level) +
                  " / 1024 buckets / 2049 keys / 4096 max / 0.0s / 0.0s total\n");
}

}  // namespace
