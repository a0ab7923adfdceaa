// The minimal constraint graph must describe the zone (its constraints alone,
// closed, give the matrix back), hold nothing superfluous, and be the same for
// equal zones.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/minimal_graph.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/lane_widths.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;
using Bits = std::vector<uint32_t>;

bool bit(const Bits& m, uint32_t k) {
    return (m[k / 32] >> (k % 32)) & 1;
}

// The closure of the graph's constraints alone. With lower_bounds set the
// clocks start non-negative (as in the stored form); otherwise they start
// free, so that every constraint of the graph has to carry its weight.
Matrix from_graph(const Matrix& dbm, uint32_t n, const Bits& graph, bool lower_bounds) {
    Matrix m(n * n, dbm_infinity);
    if (lower_bounds) dbm_init_unconstrained(m.data(), n);
    for (uint32_t i = 0; i < n; ++i) m[i * n + i] = dbm_le_zero;
    for (uint32_t k = 0; k < n * n; ++k) {
        if (bit(graph, k)) m[k] = dbm[k];
    }
    EXPECT_TRUE(dbm_close(m.data(), n));
    return m;
}

uint32_t popcount(const Bits& m) {
    uint32_t c = 0;
    for (uint32_t w : m) c += static_cast<uint32_t>(__builtin_popcount(w));
    return c;
}

// The minimal graph of the closed matrix into `graph`, its count into
// `count`: it must give the matrix back, and so must no graph with one
// constraint fewer.
void minimalGraphOf(const Matrix& dbm, uint32_t n, Bits& graph, uint32_t& count) {
    graph.assign(dbm_bit_matrix_words(n), 0xdeadbeef);
    count = dbm_minimal_graph(dbm.data(), n, graph.data());
    ASSERT_EQ(count, popcount(graph));
    ASSERT_EQ(from_graph(dbm, n, graph, false), dbm);
    for (uint32_t k = 0; k < n * n; ++k) {
        if (!bit(graph, k)) continue;
        Bits without = graph;
        without[k / 32] &= ~(1u << (k % 32));
        ASSERT_NE(from_graph(dbm, n, without, false), dbm) << "constraint " << k;
    }
}

TEST(MinimalGraph, DescribesTheZoneWithNothingSuperfluous) {
    ZoneGenerator gen(555);
    int with_classes = 0;
    for (uint32_t n = 1; n <= 7; ++n) {
        for (int c = 0; c < 300; ++c) {
            Matrix dbm(n * n);
            if (!build_dbm(gen.random_zone(n, gen.uniform(0, 1) == 0), n, dbm.data())) continue;
            SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
            Bits graph;
            uint32_t count = 0;
            ASSERT_NO_FATAL_FAILURE(minimalGraphOf(dbm, n, graph, count));

            // The stored form leaves out x >= 0 and gets it back on reading.
            Bits dropped = graph;
            const uint32_t kept =
                dbm_drop_implied_lower_bounds(dbm.data(), n, dropped.data(), count);
            ASSERT_EQ(kept, popcount(dropped));
            ASSERT_EQ(from_graph(dbm, n, dropped, true), dbm);
            for (uint32_t j = 1; j < n; ++j) {
                if (bit(dropped, j)) {
                    ASSERT_LT(dbm[j], dbm_le_zero);
                }
            }
            ASSERT_EQ(dbm_restore_lower_bounds(dropped.data(), dbm.data(), n, kept), count);
            ASSERT_EQ(dropped, graph);

            for (uint32_t i = 1; i < n; ++i)
                for (uint32_t j = 0; j < n; ++j)
                    with_classes +=
                        i != j && dbm[i * n + j] != dbm_infinity &&
                        dbm_bound_constant(dbm[i * n + j]) + dbm_bound_constant(dbm[j * n + i]) ==
                            0;
        }
    }
    EXPECT_GT(with_classes, 100);  // zero cycles (fixed differences) are exercised
}

// From eight clocks on, matrices whose bounds are small run in 16-bit lanes;
// those with large constants (here up to 40,000) in 32-bit ones. Both give a
// graph that describes the zone with nothing superfluous.
TEST(MinimalGraph, WideMatricesOfSmallAndLargeConstants) {
    ZoneGenerator gen(91);
    int built = 0;
    for (uint32_t n : {8u, 9u, 13u, 17u}) {
        for (int c = 0; c < 200; ++c) {
            const int32_t scale = c % 2 == 0 ? 1 : 10000;
            Zone zone = gen.random_zone(n, gen.uniform(0, 1) == 0);
            for (Constraint& k : zone) k.c *= scale;
            Matrix dbm(n * n);
            if (!build_dbm(zone, n, dbm.data())) continue;
            ++built;
            SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
            Bits graph;
            uint32_t count = 0;
            ASSERT_NO_FATAL_FAILURE(minimalGraphOf(dbm, n, graph, count));
        }
    }
    EXPECT_GT(built, 100);
}

// A zone with every constant scaled keeps its graph: the same paths are
// tight. Small bounds run in 16 bits (up to 32 clocks with the rows' columns
// taken from masks, beyond on eight or sixteen lanes, or up to 64 clocks on
// thirty-two with a row's flags in one word), scaled ones beyond the 16-bit
// range in 32 bits; every dimension from 8 to 68 gives both the same graph,
// zero cycles included, with each lane width.
TEST(MinimalGraph, SmallBoundsGiveTheGraphOfTheirScaledZone) {
    ZoneGenerator gen(23);
    int with_classes = 0;
    for (uint32_t n = 8; n <= 68; ++n) {
        for (int c = 0; c < 120; ++c) {
            Zone zone = gen.random_zone(n, c % 3 != 0);
            Matrix small(n * n);
            if (!build_dbm(zone, n, small.data())) continue;
            for (Constraint& k : zone) k.c *= 10000;
            Matrix large(n * n);
            ASSERT_TRUE(build_dbm(zone, n, large.data()));
            SCOPED_TRACE(testing::Message() << "n = " << n << ", case " << c);
            Bits narrow(dbm_bit_matrix_words(n), 0xdeadbeef);
            Bits wide(dbm_bit_matrix_words(n), 0xdeadbeef);
            const uint32_t count = dbm_minimal_graph(large.data(), n, wide.data());
            ASSERT_EQ(count, popcount(wide));
            on_each_lane_width([&] {
                std::fill(narrow.begin(), narrow.end(), 0xdeadbeef);
                ASSERT_EQ(dbm_minimal_graph(small.data(), n, narrow.data()), count);
                ASSERT_EQ(narrow, wide);
            });
            for (uint32_t i = 1; i < n; ++i) {
                with_classes +=
                    small[i] != dbm_infinity && small[i * n] != dbm_infinity &&
                    dbm_bound_constant(small[i]) + dbm_bound_constant(small[i * n]) == 0;
            }
        }
    }
    EXPECT_GT(with_classes, 150);
}

TEST(MinimalGraph, EqualClocksFormOneCycleAndClocksAtZeroLoseTheirLowerBound) {
    // x1 == x2, x3 == 0, x2 <= 5.
    const uint32_t n = 4;
    Matrix dbm(n * n);
    dbm_init_unconstrained(dbm.data(), n);
    dbm_constraint_t c[] = {
        {1, 2, dbm_le(0)}, {2, 1, dbm_le(0)}, {3, 0, dbm_le(0)}, {2, 0, dbm_le(5)}};
    ASSERT_TRUE(dbm_constrain_many(dbm.data(), n, c, 4));
    Bits graph(1);
    const uint32_t count = dbm_minimal_graph(dbm.data(), n, graph.data());
    // Classes {0, 3} and {1, 2}: cycles 0 -> 3 -> 0 and 1 -> 2 -> 1, and the
    // edges between representatives 0 and 1: x1 <= 5 and x1 >= 0.
    const uint32_t expected =
        (1u << 3) | (1u << 12) | (1u << 6) | (1u << 9) | (1u << 4) | (1u << 1);
    EXPECT_EQ(graph[0], expected);
    EXPECT_EQ(count, 6u);
    const uint32_t kept = dbm_drop_implied_lower_bounds(dbm.data(), n, graph.data(), count);
    EXPECT_EQ(kept, 4u);  // (0, 1) and (0, 3) are (<= 0)
    EXPECT_EQ(graph[0], expected & ~((1u << 1) | (1u << 3)));
    EXPECT_EQ(dbm_restore_lower_bounds(graph.data(), dbm.data(), n, kept), count);
    EXPECT_EQ(graph[0], expected);
}

TEST(MinimalGraph, SmallDimensions) {
    Matrix two(4);
    dbm_init_unconstrained(two.data(), 2);
    uint32_t graph = 0xffffffff;
    EXPECT_EQ(dbm_minimal_graph(two.data(), 2, &graph), 1u);
    EXPECT_EQ(graph, 2u);
    two[2] = dbm_lt(4);
    EXPECT_EQ(dbm_minimal_graph(two.data(), 2, &graph), 2u);
    EXPECT_EQ(graph, 6u);
    Matrix one = {dbm_le_zero};
    EXPECT_EQ(dbm_minimal_graph(one.data(), 1, &graph), 0u);
    EXPECT_EQ(graph, 0u);
    EXPECT_EQ(dbm_minimal_graph(nullptr, 0, nullptr), 0u);
}

TEST(MinimalGraph, BitsToPairs) {
    const uint32_t matrix[] = {(1u << 1) | (1u << 7), 1u << 1};  // n = 6: (0,1), (1,1), (5,3)
    uint32_t out[3] = {0, 0, 99};
    dbm_bits_to_pairs(matrix, 2, out, 6);
    EXPECT_EQ(out[0], 0u | (1u << 16));
    EXPECT_EQ(out[1], 1u | (1u << 16));
    EXPECT_EQ(out[2], 99u);
    dbm_bits_to_pairs(matrix, 3, out, 6);
    EXPECT_EQ(out[2], 5u | (3u << 16));
}

}  // namespace
