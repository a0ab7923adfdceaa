// Encoded blocks: every form must read back to the very zone written, the
// comparisons must agree with comparing the decoded zone, and equal zones
// must give bit-identical blocks whatever way they were built.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "dbm/constrain.h"
#include "dbm/convex_union.h"
#include "dbm/delay.h"
#include "dbm/encoded_convex_union.h"
#include "dbm/encoded_dbm.h"
#include "dbm/encoded_equality.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/encoded_writer.h"
#include "dbm/intersection.h"
#include "dbm/minimal_graph.h"
#include "dbm/properties.h"
#include "dbm/relation.h"
#include "dbm/unconstrained.h"
#include "dbm/update.h"
#include "tests/dbm/encoded_fixtures.h"
#include "tests/dbm/lane_widths.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace encoded_fixtures;
using zone_oracle::ZoneGenerator;

using Bits = std::vector<uint32_t>;

// Header bits as the tests read them: the dimension sits in the low bits, the code of the pair
// index width in bits 19 and 20, and the number of stored constraints from bit 22 up. Those last
// ten bits reach 1023, so a larger count goes in the word after the header and kCountWord is set
// instead.
constexpr uint32_t kMinimal = 1u << 18;
constexpr uint32_t kPairs = 1u << 17;
constexpr uint32_t k16 = 1u << 16;
constexpr uint32_t kCountWord = 1u << 21;

// A closed non-empty zone from random constraints, its constants scaled.
Matrix random_zone(ZoneGenerator& gen, uint32_t n, int32_t scale) {
    Matrix m(n * n);
    // Draws again until build_dbm accepts the constraints, so callers get a non-empty zone.
    // Scaling touches the constants alone: with 9000 a constant of 2 becomes 18000, which is
    // stored as 36000 when strict and no longer fits 16 signed bits.
    for (;;) {
        zone_oracle::Zone zone = gen.random_zone(n, gen.uniform(0, 1) == 0);
        for (auto& k : zone) k.c *= scale;
        if (zone_oracle::build_dbm(zone, n, m.data())) return m;
    }
}

// Gathers which forms the writer really produced over many calls of check_round_trips. The test
// checks it at the end, so a change that makes the writer stop choosing some form cannot silently
// leave that form untested.
struct Coverage {
    std::set<uint32_t> types;
    std::set<uint32_t> pair_widths;
    bool matrix_count_word = false;
    bool pair_count_word = false;
};

// Writes the zone in every way and checks the block against the zone.
void check_round_trips(const Matrix& dbm, uint32_t n, std::mt19937& rng, Coverage& seen) {
    Bits graph(std::max<uint32_t>(1, dbm_bit_matrix_words(n)));
    const uint32_t graph_count = n == 0 ? 0 : dbm_minimal_graph(dbm.data(), n, graph.data());
    for (int flags = 0; flags < 4; ++flags) {
        const bool minimal = flags & 1;
        const bool allow16 = flags & 2;
        SCOPED_TRACE(testing::Message()
                     << "n = " << n << ", minimal " << minimal << ", 16-bit " << allow16);
        RecordingAllocator alloc;
        const uint32_t prefix = std::uniform_int_distribution<uint32_t>(0, 3)(rng);
        const uint32_t* array = alloc.write(dbm, n, minimal, allow16, prefix);
        const encoded_dbm_t* block = array + prefix;
        for (uint32_t w = 0; w < prefix; ++w) {
            ASSERT_EQ(array[w], kPattern);
        }
        const uint32_t size = dbm_encoded_size(block);
        ASSERT_EQ(alloc.last_size(), prefix + size);
        ASSERT_NE(block[size - 1], kPattern);
        ASSERT_EQ(dbm_encoded_dimension(block), n);
        const uint32_t header = block[0];
        // Dimension 2 is left out because its two bounds go in 16 bits whenever they are small
        // enough, whatever allow16 says.
        if (!allow16 && n != 2) {
            ASSERT_EQ(header & k16, 0u);
        }
        // Up to dimension 2 the flag does not decide the form: the unconstrained zone of dimension
        // 2 gets the empty pair list even when minimal is false.
        if (!minimal && n > 2) {
            ASSERT_EQ(header & kMinimal, 0u);
        }
        seen.types.insert(dbm_encoded_type(block));
        // The width bits mean something only when at least one pair is stored; without this
        // condition an empty pair list would count as width code 0.
        if ((header & kMinimal) && (header & kPairs) && (header >> 22 || (header & kCountWord)))
            seen.pair_widths.insert((header >> 19) & 3);
        if ((header & kCountWord) && !(header & kPairs)) seen.matrix_count_word = true;
        if ((header & kCountWord) && (header & kPairs)) seen.pair_count_word = true;

        Matrix back(n * n, 12345);
        ASSERT_EQ(dbm_read_encoded(back.data(), block), n);
        ASSERT_EQ(back, dbm);

        Matrix scratch(n * n + 1);  // never empty: a null scratch means none
        ASSERT_TRUE(dbm_equal_encoded(dbm.data(), n, block));
        // With scratch space the relation is exact. Without it only inclusion is answered, so an
        // equal zone comes back as subset.
        ASSERT_EQ(dbm_relation_encoded(dbm.data(), n, block, scratch.data()), dbm_relation_equal);
        ASSERT_EQ(dbm_relation_encoded(dbm.data(), n, block, nullptr), dbm_relation_subset);
        if (n >= 2) {
            ASSERT_TRUE(dbm_equal_encoded_decoding(dbm.data(), n, block, scratch.data()));
        }

        if (n >= 1) {
            // All bits start set, so a bit the function fails to clear shows in the comparison.
            // The second call passes true with decoded still holding the zone from the first call,
            // and must find the same graph.
            Bits from_block(graph.size(), 0xffffffff);
            Matrix decoded(n * n);
            ASSERT_EQ(dbm_minimal_graph_encoded(from_block.data(), block, false, decoded.data()),
                      graph_count);
            ASSERT_EQ(from_block, graph);
            ASSERT_EQ(decoded, dbm);
            ASSERT_EQ(dbm_minimal_graph_encoded(from_block.data(), block, true, decoded.data()),
                      graph_count);
            ASSERT_EQ(from_block, graph);
        }
        if (minimal && n >= 2) {
            // The store's path: the caller's graph, compared, then written.
            Bits caller = graph;
            // The comparison gets the graph and its count through mutable pointers, and the writer
            // then takes them as the comparison left them. Working on copies keeps graph and
            // graph_count intact for the next flags.
            uint32_t count = graph_count;
            ASSERT_TRUE(dbm_equal_encoded_graph(dbm.data(), n, caller.data(), &count, block));
            RecordingAllocator again;
            const uint32_t* same = dbm_write_encoded_graph(
                dbm.data(), n, caller.data(), count, allow16, &again, RecordingAllocator::allocate,
                RecordingAllocator::release, 0);
            ASSERT_TRUE(std::equal(block, block + size, same));
            ASSERT_EQ(again.last_size(), size);
        }
    }
}

TEST(Encoded, EveryFormReadsBackToTheZoneWritten) {
    ZoneGenerator gen(1234);
    std::mt19937 rng(99);
    Coverage seen;
    for (uint32_t n = 0; n <= 8; ++n) {
        for (int c = 0; c < 150; ++c) {
            // Small constants fit 16 bits; large ones need 32.
            const int32_t scale = c % 3 == 0 ? 9000 : 1;
            check_round_trips(n < 2 ? Matrix(n * n, dbm_le_zero) : random_zone(gen, n, scale), n,
                              rng, seen);
            // An ASSERT in the helper returns from the helper alone, so the failure has to be
            // tested here to end the loops.
            if (HasFatalFailure()) return;
        }
    }
    struct Sized {
        uint32_t n;
        uint32_t edges;
        int32_t weight;  // 10: values fit 16 bits; 40000: they do not
    };
    // Dense and sparse graphs on both sides of 1024 constraints and of the
    // pair widths (16 and 256 clocks).
    const Sized sized[] = {{16, 12, 10},      {16, 12, 40000},  {17, 12, 10},   {20, 10, 40000},
                           {40, 700, 10},     {40, 700, 40000}, {64, 1023, 10}, {64, 1024, 10},
                           {64, 1100, 40000}, {200, 1100, 10},  {256, 30, 10},  {257, 30, 40000},
                           {257, 1030, 10}};
    for (const Sized& s : sized) {
        Matrix dbm = sparse_zone(s.n, s.edges, s.weight, rng);
        Bits graph(dbm_bit_matrix_words(s.n));
        // The inner call fills graph before the outer one removes implied lower bounds from it.
        // The count then shows that the fixture has the intended size, on which the choice between
        // the forms rests.
        const uint32_t count = dbm_drop_implied_lower_bounds(
            dbm.data(), s.n, graph.data(), dbm_minimal_graph(dbm.data(), s.n, graph.data()));
        ASSERT_EQ(count, s.edges);
        check_round_trips(dbm, s.n, rng, seen);
        if (HasFatalFailure()) return;
    }
    // Type 7 is not expected: it stands for a pair list without the minimal bit, which the writer
    // must not produce.
    EXPECT_EQ(seen.types, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(seen.pair_widths, (std::set<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(seen.matrix_count_word);
    EXPECT_TRUE(seen.pair_count_word);
}

// Zones met along runs (delays, resets, guards on clocks and on their
// differences) have sparse minimal forms with chains, cycles and equal
// clocks, whose decoding closes them in an order of its own choosing: each
// reads back to the zone written, with every lane width.
TEST(Encoded, ZonesOfRunsReadBackOnEveryLaneWidth) {
    on_each_lane_width([] {
        std::mt19937 rng(20261217);
        auto pick = [&](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(rng);
        };
        int decoded = 0;
        for (uint32_t n : {17u, 24u, 33u, 44u, 56u, 64u}) {
            Matrix zone(n * n);
            dbm_init_unconstrained(zone.data(), n);
            for (uint32_t x = 1; x < n; ++x) dbm_assign_clock(zone.data(), n, x, 0);
            for (int step = 0; step < 300; ++step) {
                SCOPED_TRACE(testing::Message() << "n = " << n << ", step " << step);
                dbm_future(zone.data(), n);
                const auto x = static_cast<uint32_t>(pick(1, static_cast<int32_t>(n) - 1));
                const auto y = static_cast<uint32_t>(pick(1, static_cast<int32_t>(n) - 1));
                // The guard is tried on a copy, because a guard that empties the zone must not be
                // kept: the run goes on from the last non-empty zone.
                Matrix guarded = zone;
                bool kept = true;
                switch (pick(0, 3)) {
                    case 0:
                        kept = dbm_constrain(guarded.data(), n, x, 0,
                                             dbm_bound(pick(0, 40), pick(0, 1)));
                        break;
                    case 1:
                        // Entry (0, x) bounds 0 - x from above, so the negated constant is a lower
                        // bound: -5 means x >= 5, or x > 5 when strict.
                        kept = dbm_constrain(guarded.data(), n, 0, x,
                                             dbm_bound(-pick(0, 20), pick(0, 1)));
                        break;
                    case 2:
                        if (x != y)
                            kept = dbm_constrain(guarded.data(), n, x, y,
                                                 dbm_bound(pick(-10, 10), pick(0, 1)));
                        break;
                    default:
                        break;
                }
                if (kept) zone = guarded;
                for (int r = pick(0, 3); r > 0; --r) {
                    dbm_assign_clock(zone.data(), n,
                                     static_cast<uint32_t>(pick(1, static_cast<int32_t>(n) - 1)),
                                     0);
                }
                // One step in three is encoded, 100 of the 300 per dimension, which gives the 600
                // expected below over six dimensions. Among those steps the 16-bit flag
                // alternates: on for step 0, off for 3, on for 6.
                if (step % 3 != 0) continue;
                RecordingAllocator alloc;
                const encoded_dbm_t* block = alloc.write(zone, n, true, step % 2 == 0, 0);
                Matrix back(n * n, 12345);
                ASSERT_EQ(dbm_read_encoded(back.data(), block), n);
                ASSERT_EQ(back, zone);
                ++decoded;
            }
        }
        EXPECT_EQ(decoded, 600);
    });
}

TEST(Encoded, TheSmallestMinimalFormIsChosen) {
    std::mt19937 rng(5);
    RecordingAllocator alloc;
    // 20 clocks, 10 constraints in 32 bits: pair list 16 words, matrix 24,
    // full copy 381.
    const Matrix pairs = sparse_zone(20, 10, 40000, rng);
    // allow16 is true, yet k16 stays clear, since a weight of 40000 cannot fit. The 16 words are
    // the header, 10 values and 5 words of pairs at two 8-bit indices each. The matrix needs 400
    // bits, 13 words, in place of those 5, and the full copy stores the 380 entries off the
    // diagonal.
    const uint32_t* block = alloc.write(pairs, 20, true, true, 0);
    EXPECT_EQ(block[0], 20u | kMinimal | kPairs | (1u << 19) | (10u << 22));
    EXPECT_EQ(dbm_encoded_size(block), 16u);
    EXPECT_EQ(dbm_encoded_type(block), 3u);

    // 64 clocks: 1023 constraints fit the header, 1024 need the count word.
    const Matrix below = sparse_zone(64, 1023, 10, rng);
    block = alloc.write(below, 64, true, true, 0);
    EXPECT_EQ(block[0], 64u | kMinimal | k16 | (1023u << 22));
    // 1023 values at two to a word take 512 words, the last one half used, and 64 x 64 bits take
    // 128. A pair list would need 512 words for its pairs where the matrix takes those 128.
    EXPECT_EQ(dbm_encoded_size(block), 1u + 512 + 128);
    const Matrix at = sparse_zone(64, 1024, 10, rng);
    block = alloc.write(at, 64, true, true, 0);
    EXPECT_EQ(block[0], 64u | kMinimal | k16 | kCountWord);
    EXPECT_EQ(block[1], 1024u);
    EXPECT_EQ(dbm_encoded_size(block), 2u + 512 + 128);

    // Every constraint needed: the full copy (1057 words) beats the matrix
    // (1061 words with the count word).
    const Matrix dense = sparse_zone(33, 32 * 32, 40000, rng);
    block = alloc.write(dense, 33, true, false, 0);
    EXPECT_EQ(block[0], 33u);
    EXPECT_EQ(dbm_encoded_size(block), 1057u);
}

TEST(Encoded, SmallDimensionsAndTheUnconstrainedZone) {
    RecordingAllocator alloc;
    for (int flags = 0; flags < 4; ++flags) {
        const bool minimal = flags & 1, allow16 = flags & 2;
        const uint32_t* zero = alloc.write({}, 0, minimal, allow16, 0);
        EXPECT_EQ(zero[0], 0u);
        EXPECT_EQ(dbm_read_encoded(nullptr, zero), 0u);  // nothing to write
        EXPECT_EQ(dbm_relation_encoded(nullptr, 0, zero, nullptr), dbm_relation_subset);
        EXPECT_TRUE(dbm_equal_encoded(nullptr, 0, zero));

        const Matrix one = {dbm_le_zero};
        const uint32_t* block = alloc.write(one, 1, minimal, allow16, 0);
        EXPECT_EQ(block[0], 1u);
        EXPECT_EQ(dbm_encoded_type(block), 0u);
        Matrix scratch(1);
        EXPECT_EQ(dbm_relation_encoded(one.data(), 1, block, scratch.data()), dbm_relation_equal);
        EXPECT_EQ(dbm_relation_encoded(one.data(), 1, block, nullptr), dbm_relation_subset);

        Matrix two(4);
        dbm_init_unconstrained(two.data(), 2);
        // 0x60000 is kMinimal and kPairs together, so this is a pair list with a count of zero: no
        // bound is stored, and the reader has to supply the unconstrained zone by itself.
        EXPECT_EQ(alloc.write(two, 2, minimal, allow16, 0)[0], 0x60002u);
        // Finite bounds of small magnitude: 16-bit values whatever the flags.
        two[2] = dbm_lt(7);
        two[1] = dbm_le(-3);
        block = alloc.write(two, 2, minimal, allow16, 0);
        EXPECT_EQ(block[0], 2u | k16);
        // Entry (0, 1) takes the low half of the word and entry (1, 0) the high half; 14 is (< 7),
        // since a strict bound is stored as twice its constant. The mask cuts the negative value
        // to its low 16 bits, without which its sign bits would spill over the upper half.
        EXPECT_EQ(block[1], static_cast<uint32_t>(dbm_le(-3) & 0xffff) | (14u << 16));
        two[2] = dbm_lt(20000);
        block = alloc.write(two, 2, minimal, allow16, 0);
        EXPECT_EQ(dbm_encoded_size(block), 3u);
        EXPECT_EQ(block[0], 2u);

        Matrix five(25);
        dbm_init_unconstrained(five.data(), 5);
        block = alloc.write(five, 5, true, allow16, 0);
        EXPECT_EQ(block[0], 5u | 0x60000u);
        Matrix back(25, 0);
        EXPECT_EQ(dbm_read_encoded(back.data(), block), 5u);
        EXPECT_EQ(back, five);
    }

    // From a caller's graph, dimension 1 is the pair-list form with no
    // constraint, which still reads back as (<= 0).
    const Matrix one = {dbm_le_zero};
    uint32_t graph = 0;
    uint32_t count = dbm_minimal_graph(one.data(), 1, &graph);
    const uint32_t* block =
        dbm_write_encoded_graph(one.data(), 1, &graph, count, true, &alloc,
                                RecordingAllocator::allocate, RecordingAllocator::release, 0);
    // dbm_write_encoded gave the header 1 for this same zone above, so the two writers differ
    // here, and the reader and the comparisons must accept both blocks.
    EXPECT_EQ(block[0], 1u | 0x60000u);
    Matrix back = {77};
    EXPECT_EQ(dbm_read_encoded(back.data(), block), 1u);
    EXPECT_EQ(back[0], dbm_le_zero);
    EXPECT_TRUE(dbm_equal_encoded_graph(one.data(), 1, &graph, &count, block));
    EXPECT_TRUE(dbm_equal_encoded(one.data(), 1, block));
}

// A second zone of the same dimension that is often related to the first.
Matrix partner(ZoneGenerator& gen, const Matrix& a, uint32_t n) {
    // Case 1 only tightens the copy, giving a subset or a itself; case 2 only widens it, giving a
    // superset or a itself; the default leaves the two equal, and case 0 draws an independent
    // zone. Needs n of at least 2, as case 3 picks a clock from 1 to n - 1.
    Matrix b = a;
    switch (gen.uniform(0, 4)) {
        case 0:
            return random_zone(gen, n, 1);
        case 1:
            for (const auto& k : gen.random_zone(n, false)) {
                Matrix next = b;
                if (dbm_constrain(next.data(), n, k.i, k.j, k.bound())) b = next;
            }
            return b;
        case 2:
            dbm_convex_union(b.data(), random_zone(gen, n, 1).data(), n);
            return b;
        case 3: {
            // Equal except one lower bound loosened to x >= 0.
            const uint32_t x = static_cast<uint32_t>(gen.uniform(1, static_cast<int>(n) - 1));
            // Entry (0, x) is the lower bound of x. Raising it alone can leave the matrix
            // unclosed, as the difference to another clock may imply a tighter bound, so the zone
            // is closed again before use.
            if (b[x] < dbm_le_zero) {
                b[x] = dbm_le_zero;
                dbm_close(b.data(), n);
            }
            return b;
        }
        default:
            return b;
    }
}

TEST(Encoded, ComparisonsAgreeWithTheDecodedZone) {
    ZoneGenerator gen(4321);
    int seen[4] = {};
    for (uint32_t n = 2; n <= 7; ++n) {
        for (int c = 0; c < 300; ++c) {
            const Matrix a = random_zone(gen, n, 1);
            const Matrix b = partner(gen, a, n);
            for (int flags = 0; flags < 4; ++flags) {
                SCOPED_TRACE(testing::Message()
                             << "n = " << n << ", case " << c << ", flags " << flags);
                RecordingAllocator alloc;
                const encoded_dbm_t* block = alloc.write(b, n, flags & 1, flags & 2, 0);
                const bool minimal = (block[0] & kMinimal) != 0;
                Matrix decoded(n * n);
                dbm_read_encoded(decoded.data(), block);
                const dbm_relation_t exact = dbm_relation(a.data(), decoded.data(), n);
                ++seen[exact];
                Matrix scratch(n * n);
                ASSERT_EQ(dbm_relation_encoded(a.data(), n, block, scratch.data()), exact);
                ASSERT_EQ(dbm_relation_encoded(a.data(), n, block, nullptr),
                          dbm_is_subset(a.data(), decoded.data(), n) ? dbm_relation_subset
                                                                     : dbm_relation_different);
                // The lazy form differs only for equal zones in minimal form, which it reports as
                // subset; a superset is still found.
                ASSERT_EQ(dbm_relation_encoded_lazy(a.data(), n, block, scratch.data()),
                          minimal && exact == dbm_relation_equal ? dbm_relation_subset : exact);
                // On the stored constraints alone: inside (equal or not), or
                // different, or undecided, but never wrong.
                const dbm_relation_t inclusion = dbm_inclusion_encoded(a.data(), n, block);
                if (!minimal) {
                    ASSERT_EQ(inclusion, exact);
                } else if (exact == dbm_relation_subset || exact == dbm_relation_equal) {
                    ASSERT_EQ(inclusion, dbm_relation_subset);
                } else if (inclusion != dbm_relation_undecided) {
                    // Together these two lines also demand undecided for a superset: there a is
                    // not inside b, yet the exact relation is not different either.
                    ASSERT_EQ(inclusion, dbm_relation_different);
                    ASSERT_EQ(exact, dbm_relation_different);
                }
                const bool equal = a == decoded;
                ASSERT_EQ(dbm_equal_encoded(a.data(), n, block), equal);
                ASSERT_EQ(dbm_equal_encoded_decoding(a.data(), n, block, scratch.data()), equal);
                Bits graph(dbm_bit_matrix_words(n));
                uint32_t count = dbm_minimal_graph(a.data(), n, graph.data());
                ASSERT_EQ(dbm_equal_encoded_graph(a.data(), n, graph.data(), &count, block), equal);

                Matrix joined = a;
                dbm_convex_union_encoded(joined.data(), n, block, scratch.data());
                Matrix expected = a;
                dbm_convex_union(expected.data(), decoded.data(), n);
                ASSERT_EQ(joined, expected);

                // Another dimension is never related.
                Matrix bigger(n * n + 2 * n + 1);
                dbm_init_unconstrained(bigger.data(), n + 1);
                ASSERT_EQ(dbm_relation_encoded(bigger.data(), n + 1, block, nullptr),
                          dbm_relation_different);
                ASSERT_FALSE(dbm_equal_encoded(bigger.data(), n + 1, block));
            }
        }
    }
    // Guards the test itself: were partner to stop producing one of the four relations, the checks
    // above would pass without trying it.
    for (int r = 0; r < 4; ++r) EXPECT_GT(seen[r], 100) << dbm_relation_name(r);
}

TEST(Encoded, EqualZonesGiveIdenticalBlocks) {
    ZoneGenerator gen(2468);
    std::mt19937 rng(1);
    for (uint32_t n = 3; n <= 8; ++n) {
        for (int c = 0; c < 100; ++c) {
            // Three sets of constraints, applied in different orders and
            // groupings, with constraints the zone already implies added.
            std::vector<zone_oracle::Zone> parts = {
                gen.random_zone(n, false), gen.random_zone(n, false), gen.random_zone(n, true)};
            Matrix first(n * n);
            zone_oracle::Zone all;
            for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
            // If all constraints together leave no point, the case is skipped. Otherwise each part
            // alone, and each intersection on the way, is non-empty too, which is why the asserts
            // below can demand success.
            if (!zone_oracle::build_dbm(all, n, first.data())) continue;

            Matrix second(n * n);
            dbm_init_unconstrained(second.data(), n);
            std::reverse(parts.begin(), parts.end());
            for (const auto& part : parts) {
                Matrix m(n * n);
                ASSERT_TRUE(zone_oracle::build_dbm(part, n, m.data()));
                ASSERT_TRUE(dbm_intersect(second.data(), m.data(), n));
            }
            // Adding 2 to a stored bound raises its constant by one and keeps its strictness: (<
            // 7) is 14 and becomes 16, which is (< 8). The zone already satisfies such a bound, so
            // second has to come out unchanged.
            std::vector<dbm_constraint_t> implied;
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t j = 0; j < n; ++j)
                    if (i != j && first[i * n + j] != dbm_infinity)
                        implied.push_back({i, j, first[i * n + j] + 2});
            std::shuffle(implied.begin(), implied.end(), rng);
            ASSERT_TRUE(dbm_constrain_many(second.data(), n, implied.data(),
                                           static_cast<uint32_t>(implied.size())));
            for (int flags = 0; flags < 4; ++flags) {
                RecordingAllocator alloc;
                const uint32_t* one = alloc.write(first, n, flags & 1, flags & 2, 0);
                const uint32_t* other = alloc.write(second, n, flags & 1, flags & 2, 0);
                const uint32_t size = dbm_encoded_size(one);
                ASSERT_EQ(dbm_encoded_size(other), size);
                ASSERT_TRUE(std::equal(one, one + size, other)) << "n = " << n << ", case " << c;
            }
        }
    }
}

// The expected values are those of a bitwise OR of absolute values, not of a maximum. The last
// case shows the difference: 32764 and 3 give 32767. An OR is never below the largest value, so it
// can cost a zone the short form but cannot hide a bound that is too large. Infinity is left out,
// or the results would be far higher.
TEST(Encoded, MagnitudeDecidesSixteenBitStorage) {
    Matrix two(4);
    dbm_init_unconstrained(two.data(), 2);
    two[2] = 32764;  // (< 16382)
    EXPECT_EQ(dbm_bound_magnitude(two.data(), 2), 32765u);
    two[2] = 32766;  // (< 16383): would read back as infinity
    EXPECT_EQ(dbm_bound_magnitude(two.data(), 2), 32767u);
    two[1] = -32767;
    two[2] = dbm_infinity;
    EXPECT_EQ(dbm_bound_magnitude(two.data(), 2), 32767u);
    Matrix three(9);
    dbm_init_unconstrained(three.data(), 3);
    three[3] = 32764;
    three[6] = 3;
    EXPECT_EQ(dbm_bound_magnitude(three.data(), 3), 32767u);
}

// One header word is enough to tell the form, so no block is built. 16-bit values add 3 to the
// code of the same form: 1 and 4 are the full copy, 2 and 5 the bit matrix, 3 and 6 the pair list.
// Dimension 1 has code 0, dimension 0 shares code 1, and 7 marks a pair list without the minimal
// bit.
TEST(Encoded, TypeCodes) {
    const uint32_t headers[] = {1,
                                0,
                                3,
                                3 | k16,
                                3 | kMinimal,
                                3 | kMinimal | k16,
                                3 | kMinimal | kPairs,
                                3 | kMinimal | kPairs | k16,
                                3 | kPairs};
    const uint32_t types[] = {0, 1, 1, 4, 2, 5, 3, 6, 7};
    for (size_t k = 0; k < std::size(headers); ++k)
        EXPECT_EQ(dbm_encoded_type(&headers[k]), types[k]);
}

}  // namespace
