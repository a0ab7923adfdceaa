// Garbage collection under pressure: a small package runs many operations,
// keeps some results in handles and drops the rest. Collections happen, and
// every diagram still held keeps exactly its points; the tables' counts match
// their chains; when everything is dropped nothing stays alive.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "cdd/apply.h"
#include "cdd/apply_reduce.h"
#include "cdd/contains.h"
#include "cdd/equivalence.h"
#include "cdd/garbage_collection.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/node_table.h"
#include "cdd/package_state.h"
#include "cdd/quantification.h"
#include "cdd/reduce.h"
#include "cdd/traversal.h"
#include "cdd/zone_conversion.h"
#include "tests/cdd/cdd_test_support.h"

namespace {

using namespace cdd_test;
using zone_oracle::in_dbm;

// Drives the package with seeded random operations and checks it against two independent models: a
// vector of grid points for each held diagram, and a node count made by walking the hash chains.
// The fixture starts the package with a cache size of 64 and a stack size of 8 and lists the grid
// once, so point vectors and grid share their indices. A raw result sits at count 0 until a handle
// or an operation takes it, and a handle's reference keeps a diagram alive. Once the handles are
// gone, the census shows whether a reference leaked.
struct TableCensus {
    uint32_t live = 0;      // count above 0
    uint32_t floating = 0;  // count 0, not dead
    uint32_t dead = 0;
};

// Walks every chain of every table, checks the counters against it and the
// chain order, and counts the nodes by state.
void census(cdd_node_table_t* table, TableCensus& c) {
    uint32_t keys = 0;
    uint32_t dead = 0;
    for (const auto& sub : table->subtables) {
        if (!sub) continue;
        uint32_t subKeys = 0;
        uint32_t subDead = 0;
        for (uint32_t b = 0; b < sub->bucketCount; ++b) {
            const uint32_t* previous = nullptr;
            // Word 0 of a node is the offset of the next one; the table's sentinel ends the chain.
            for (uint32_t node = sub->buckets[b]; node != table->sentinel;
                 node = cdd_arena_words(node)[0]) {
                const uint32_t* words = cdd_arena_words(node);
                ASSERT_EQ(words[1] & cdd_level_mask, sub->level);
                // The bucket is the top bits of the hash: with 512 buckets the shift is 23, which
                // leaves 32 - 23 = 9 bits.
                ASSERT_EQ(cdd_node_hash(table, words) >> sub->shift, b);
                if (previous != nullptr) {
                    // Interval chains run in strictly descending byte order of what follows the
                    // first two words (8 bytes), so a duplicate node fails here too. For table 0
                    // the product is 0 and is compared with -1, so this line passes and the next
                    // check decides.
                    ASSERT_GT(std::memcmp(previous + 2, words + 2, table->nodeSize - 8) *
                                  (table->number == 0 ? 0 : 1),
                              table->number == 0 ? -1 : 0);
                    if (table->number == 0) {
                        // Table 0 is ordered by words 2 and 3 read as one number, word 2 first. A
                        // memcmp would give another order on a little-endian machine.
                        const uint64_t a = (uint64_t{previous[2]} << 32) | previous[3];
                        const uint64_t k = (uint64_t{words[2]} << 32) | words[3];
                        ASSERT_GT(a, k);
                    }
                }
                previous = words;
                ++subKeys;
                // Dead and fresh nodes both have count 0, so the dead bit has to be tested before
                // the count.
                if ((words[1] & cdd_dead_bit) != 0) {
                    ASSERT_EQ(cdd_node_refs(node), 0u);
                    ++subDead;
                    ++c.dead;
                } else if (cdd_node_refs(node) == 0) {
                    ++c.floating;
                } else {
                    ++c.live;
                }
            }
        }
        ASSERT_EQ(subKeys, sub->keys);
        ASSERT_EQ(subDead, sub->dead);
        keys += subKeys;
        dead += subDead;
    }
    ASSERT_EQ(dead, table->deadNodes);
    // The sentinel is in use and in no chain.
    ASSERT_EQ(table->usedNodes, keys - dead + 1);
    ASSERT_EQ(table->usedNodes + table->deadNodes + table->freeNodes, table->totalNodes);
}

// A node with n intervals lives in table n, and a single interval collapses to its child, so the
// walk starts at 2. A failed ASSERT inside census leaves only that table's walk, and the counts
// are then partial.
TableCensus census_all() {
    TableCensus c;
    census(cdd_bool_table(), c);
    for (uint32_t n = 2; n <= cdd_package.largestPairs; ++n) {
        if (cdd_node_table_t* t = cdd_existing_interval_table(n)) census(t, c);
    }
    return c;
}

// The hook is a plain function without a context argument, so the counter is global and the test
// that uses it resets it first.
int collections = 0;
void count_collection(cdd_gc_stats_t*) {
    ++collections;
}

// A held diagram with the grid points it must hold.
struct Held {
    CDDHandle diagram;
    // One entry for each grid point, 1 for inside, worked out from zones and set logic rather than
    // read back from the diagram.
    std::vector<char> points;
};

class GarbageCollection : public PackageTest {
  protected:
    // Replaces the base SetUp without calling it; start stops a running package before it begins a
    // new one.
    void SetUp() override {
        start(96, 64, 8);
        for_each_grid_point([&](const Point& p) { grid.push_back(p); });
    }

    std::vector<char> points_of(const std::function<bool(const Point&)>& f) const {
        std::vector<char> s(grid.size());
        for (size_t k = 0; k < grid.size(); ++k) s[k] = f(grid[k]) ? 1 : 0;
        return s;
    }

    void verify(const std::vector<Held>& held) {
        for (size_t h = 0; h < held.size(); ++h) {
            for (size_t k = 0; k < grid.size(); ++k) {
                ASSERT_EQ(in_cdd(held[h].diagram, grid[k]), held[h].points[k] != 0)
                    << "held diagram " << h << " at grid point " << k;
            }
        }
    }

    std::vector<Point> grid;
};

TEST_F(GarbageCollection, HeldDiagramsSurviveCollections) {
    collections = 0;
    cdd_set_gc_hook(count_collection);
    zone_oracle::ZoneGenerator gen(909);
    std::mt19937& rng = gen.rng();
    // n must be at least 1: for 0 the upper limit n - 1 would wrap round to the largest size_t.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<Held> held;
    for (int step = 0; step < 1500; ++step) {
        // 0 and 1 add a zone, 2 to 4 combine two held diagrams, 5 extracts a zone and the rest
        // drops a diagram. With fewer than two held, a zone is added.
        const int op = held.size() < 2 ? 0 : gen.uniform(0, 6);
        if (op <= 1) {
            const RandomZone z = random_zone(gen, gen.uniform(0, 3) != 0);
            held.push_back({CDDHandle(z.dbm.data(), kDim), points_of([&](const Point& p) {
                                return in_dbm(p, z.dbm.data(), kDim);
                            })});
        } else if (op <= 4) {
            // Both references point into the vector and may name the same entry. The push_back
            // below can move the elements, so neither may be used after it.
            const Held& a = held[pick(held.size())];
            const Held& b = held[pick(held.size())];
            Held r;
            std::vector<char> s(grid.size());
            for (size_t k = 0; k < grid.size(); ++k) {
                const bool x = a.points[k] != 0;
                const bool y = b.points[k] != 0;
                s[k] = op == 2 ? (x && y) : op == 3 ? (x || y) : (x && !y);
            }
            r.diagram = op == 2   ? cdd_and(a.diagram, b.diagram)
                        : op == 3 ? cdd_or(a.diagram, b.diagram)
                                  : cdd_minus(a.diagram, b.diagram);
            // Reduction keeps the set of points, so the expected vector s is right with or without
            // it.
            if (gen.uniform(0, 1) == 0) r.diagram = cdd_reduce(r.diagram);
            r.points = s;
            held.push_back(r);
        } else if (op == 5) {
            // Take a zone out of a held diagram.
            Held& a = held[pick(held.size())];
            a.diagram = cdd_reduce(a.diagram);
            if (a.diagram.get() != cdd_false) {
                Matrix z(kDim * kDim);
                // The handle takes over what is left of the diagram while z receives the zone cut
                // out. A zone marked empty has no grid points to remove.
                a.diagram = cdd_extract_dbm(a.diagram, z.data(), kDim);
                if (z[0] != dbm_empty_mark) {
                    for (size_t k = 0; k < grid.size(); ++k) {
                        if (in_dbm(grid[k], z.data(), kDim)) {
                            ASSERT_TRUE(a.points[k]) << "extracted zone exceeds the diagram";
                            a.points[k] = 0;
                        }
                    }
                }
            }
        } else {
            held.erase(held.begin() + static_cast<long>(pick(held.size())));
        }
        if (step % 2 == 0) {
            // Pressure: many distinct nodes with wide constants, mixed with a
            // held diagram and dropped again.
            CDDHandle noise;
            for (int k = 0; k < 12; ++k) {
                const uint32_t level = static_cast<uint32_t>(gen.uniform(0, cdd_level_count() - 1));
                const int lo = gen.uniform(-5000, 5000);
                // The interval is lo < d < lo + n and holds values even for n = 1: for lo = 10 the
                // bounds are 21 and 22.
                const CDDHandle interval(
                    cdd_interval(level, dbm_le(lo), dbm_lt(lo + gen.uniform(1, 9))));
                noise = cdd_or(noise, interval);
            }
            if (!held.empty()) {
                // The mixture can share nodes with a held diagram, so dropping it lowers counts
                // that the held one still relies on.
                const CDDHandle mixed(cdd_and(noise, held[pick(held.size())].diagram));
                noise = cdd_reduce(cdd_or(mixed, noise));
            }
        }
        // A step adds at most one diagram, so one removal is enough to keep the number at 10.
        if (held.size() > 10) held.erase(held.begin() + static_cast<long>(pick(held.size())));
        // Runs six times, the last after the final step, 1499.
        if (step % 250 == 249) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            verify(held);
            census_all();
            // cdd_check reports a broken diagram on stderr, so silence is the passing result.
            testing::internal::CaptureStderr();
            for (const Held& h : held) cdd_check(h.diagram);
            ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
        }
    }
    EXPECT_GT(collections, 5);

    // With nothing held, every node is dead: no operation leaves a node
    // referenced or an unreferenced result behind.
    held.clear();
    const TableCensus c = census_all();
    EXPECT_EQ(c.live, 0u);
    EXPECT_EQ(c.floating, 0u);
    EXPECT_GT(c.dead, 0u);
}

TEST_F(GarbageCollection, ReportLines) {
    cdd_set_gc_hook(cdd_print_gc_stats);
    zone_oracle::ZoneGenerator gen(111);
    testing::internal::CaptureStderr();
    CDDHandle acc;
    for (int k = 0; k < 3000; ++k) {
        const int lo = gen.uniform(-5000, 5000);
        const CDDHandle d(cdd_interval(static_cast<uint32_t>(k % 6), dbm_le(lo), dbm_lt(lo + 3)));
        // Every twentieth step throws the accumulated diagram away, which turns its nodes into
        // garbage to collect.
        acc = k % 20 == 0 ? cdd_false : cdd_or(acc, d);
    }
    const std::string out = testing::internal::GetCapturedStderr();
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    const std::regex format(
        R"(Garbage collection #(\d+): \d+ nodes / \d+ free / \d+\.\ds / \d+\.\ds total)");
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line;
        // The first line must carry #1 and the numbers must have no gaps.
        EXPECT_EQ(std::stoi(m[1]), ++count);
    }
    EXPECT_GT(count, 0);

    // An explicit collection reports tables that are short of room.
    cdd_gc();
    census_all();
}

// Results handed straight to the next operation are released by it: chains
// of operations leave nothing behind once their final results are dropped.
TEST_F(GarbageCollection, ChainedOperationsLeaveNoGarbage) {
    zone_oracle::ZoneGenerator gen(444);
    std::vector<uint32_t> noBools(static_cast<size_t>(cdd_level_count()), 0);
    for (int k = 0; k < 30; ++k) {
        const RandomZone za = random_zone(gen);
        const RandomZone zb = random_zone(gen, false);
        const RandomZone zc = random_zone(gen);
        const CDDHandle d(cdd_reduce(
            cdd_minus(cdd_from_dbm(za.dbm.data(), kDim), cdd_from_dbm(zb.dbm.data(), kDim))));
        std::vector<uint32_t> clocks(kDim, 0);
        // Picks clock 1, 2 or 3 in turn; the reference clock 0 is not quantified.
        clocks[1 + static_cast<uint32_t>(k % 3)] = 1;
        const CDDHandle e(cdd_exist(cdd_and(d, cdd_from_dbm(zc.dbm.data(), kDim)), noBools.data(),
                                    clocks.data()));
        EXPECT_TRUE(cdd_equiv(cdd_or(d, e), cdd_or(e, d)));
        // The answer is ignored: the call is here for its duty to release the unreferenced diagram
        // passed in.
        cdd_contains(cdd_and(d, e), zc.dbm.data(), kDim);
        const CDDHandle f(
            cdd_apply_reduce(cdd_xor(d, e), cdd_from_dbm(zc.dbm.data(), kDim), cdd_op_and));
        Matrix z(kDim * kDim);
        CDDHandle rest(cdd_reduce(cdd_or(d, f)));
        while (rest.get() != cdd_false) rest = cdd_reduce(cdd_extract_dbm(rest, z.data(), kDim));
    }
    const TableCensus c = census_all();
    // A live node would mean a reference that was not given back, a floating one a result that was
    // neither referenced nor released.
    EXPECT_EQ(c.live, 0u);
    EXPECT_EQ(c.floating, 0u);
}

// A result nobody has referenced yet has count 0 like a released node, but it
// is not dead: a collection leaves it alone.
TEST_F(GarbageCollection, FreshResultsSurviveCollections) {
    const uint32_t level = cdd_pair_level(2, 1);
    // Held as a raw reference on purpose of the check: a handle would raise the count above 0.
    const cdd_ref_t fresh = cdd_interval(level, dbm_le(1), dbm_le(2));
    cdd_node_table_t* table = cdd_interval_table(3);
    const uint32_t before = table->collections;
    // A bounded interval has three pairs, so the dropped nodes fill the same table as the fresh
    // one until that table collects.
    for (int k = 0; table->collections == before; ++k) {
        ASSERT_LT(k, 1000000);
        const CDDHandle dropped(cdd_interval(level, dbm_le(10 + k), dbm_le(11 + k)));
    }
    EXPECT_FALSE(cdd_node_is_dead(fresh));
    EXPECT_EQ(cdd_node_refs(fresh), 0u);
    EXPECT_EQ(cdd_interval(level, dbm_le(1), dbm_le(2)), fresh);
    EXPECT_EQ(disagreement(fresh,
                           [](const Point& p) {
                               const int d = p[2] - p[1];
                               return d > zone_oracle::kUnit && d <= 2 * zone_oracle::kUnit;
                           }),
              "");
    census_all();
}

TEST_F(GarbageCollection, HandleAssignment) {
    zone_oracle::ZoneGenerator gen(222);
    const RandomZone z = random_zone(gen);
    CDDHandle h(z.dbm.data(), kDim);
    const cdd_ref_t node = h.get();
    const uint32_t before = cdd_node_refs(node);
    // If the handle released its node first, the count of 1 would fall to 0 and the node would
    // die.
    h = h;
    EXPECT_EQ(cdd_node_refs(node), before);
    h = node;
    EXPECT_EQ(cdd_node_refs(node), before);
    {
        CDDHandle copy(h);
        EXPECT_EQ(cdd_node_refs(node), before + 1);
        // The polarity is a bit of the reference, not of the node, so one count is given up and
        // one taken on the same node.
        copy = cdd_not(node);  // same node, other polarity
        EXPECT_EQ(cdd_node_refs(node), before + 1);
    }
    EXPECT_EQ(cdd_node_refs(node), before);

    // Given a part of its own diagram, the handle keeps the part alive.
    ASSERT_EQ(before, 1u);
    const cdd_ref_t child = cdd_node_pairs(node)[1].child;
    ASSERT_FALSE(cdd_is_terminal(child));
    ASSERT_EQ(cdd_node_refs(child), 1u);
    // The child's one reference belongs to the node being released. The handle's own reference
    // must replace it, which leaves the count at 1.
    h = child;
    EXPECT_TRUE(cdd_node_is_dead(node));
    EXPECT_FALSE(cdd_node_is_dead(child));
    EXPECT_EQ(cdd_node_refs(child), 1u);

    // Handles outlive the package harmlessly.
    CDDHandle survivor(h);
    cdd_done();
}

}  // namespace
