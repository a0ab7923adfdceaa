// A group keeps the keys of its zones in 16 bytes; what it keeps must rule
// out no pair that the keys themselves leave open (the order between keys
// is kept, in either form), and the simulation keys must still tell apart
// zones whose keys differ by little.

#include "verifier/storage/zone_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using storage::KeyForm;
using storage::ZoneKeys;

// The map of a difference to 16 bits: never decreasing across every step
// where its spacing changes and over the whole range of differences of
// 32-bit keys, exact near zero, and the same in both directions.
TEST(ZoneKeys, DifferencesKeepTheirOrder) {
    std::vector<int64_t> points = {0, INT32_MIN * int64_t{2}, INT32_MAX * int64_t{2}};
    for (int64_t edge : {int64_t{1} << 13, int64_t{1} << 14, int64_t{1} << 16, int64_t{1} << 17}) {
        for (int64_t near = -9; near <= 9; ++near) {
            points.push_back(edge + near);
            points.push_back(-edge - near);
        }
    }
    std::mt19937_64 rng(50);
    std::uniform_int_distribution<int64_t> any(INT32_MIN * int64_t{2}, INT32_MAX * int64_t{2});
    std::uniform_int_distribution<int64_t> small(-(int64_t{1} << 18), int64_t{1} << 18);
    for (int k = 0; k < 20000; ++k) points.push_back(k % 2 == 0 ? any(rng) : small(rng));
    std::sort(points.begin(), points.end());
    for (size_t k = 1; k < points.size(); ++k) {
        ASSERT_LE(storage::keyDifference16(points[k - 1]), storage::keyDifference16(points[k]))
            << points[k - 1] << " " << points[k];
    }
    for (int64_t d = -(1 << 13) + 1; d < (1 << 13); ++d) {
        ASSERT_EQ(storage::keyDifference16(d), d);
    }
    for (int64_t d : points) {
        ASSERT_EQ(storage::keyDifference16(-d), -storage::keyDifference16(d)) << d;
    }
}

// Pairs of simulation keys, one below the other or unordered: the group's
// form keeps every ordered pair ordered, keeps apart every unordered pair
// whose keys lie within a few thousand of the base, and the range of a
// block holds both of a pair.
TEST(ZoneKeys, SimulationKeysRelativeToABaseRuleOutNoOrderedPair) {
    std::mt19937 rng(7);
    dbm_simulation_keys_t base;
    std::uniform_int_distribution<int32_t> anywhere(INT32_MIN, INT32_MAX);
    for (int32_t& key : base.key) key = anywhere(rng) / 2;
    std::uniform_int_distribution<int32_t> spread(-300000, 300000);
    std::uniform_int_distribution<int32_t> step(0, 40);
    std::uniform_int_distribution<uint32_t> lane(0, dbm_simulation_key_count - 1);
    int unordered = 0;
    int keptApart = 0;
    for (int pair = 0; pair < 20000; ++pair) {
        // Near the base for one pair in two.
        const bool near = pair % 2 == 0;
        dbm_simulation_keys_t a;
        for (uint32_t k = 0; k < dbm_simulation_key_count; ++k) {
            a.key[k] = base.key[k] + (near ? spread(rng) / 100 : spread(rng));
        }
        dbm_simulation_keys_t b = a;
        for (uint32_t k = 0; k < dbm_simulation_key_count; ++k) b.key[k] += step(rng);
        const bool ordered = pair % 3 != 0;
        if (!ordered) {
            const uint32_t k = lane(rng);
            b.key[k] = a.key[k] - 1 - step(rng);
        }
        const ZoneKeys ka = storage::zoneKeysOf(a, base);
        const ZoneKeys kb = storage::zoneKeysOf(b, base);
        ASSERT_EQ(dbm_simulation_keys_at_most(a, b), ordered);
        // The range of a block over both holds both.
        ZoneKeys least = ka;
        ZoneKeys greatest = ka;
        storage::widenKeys<KeyForm::kSimulation>(least, greatest, kb);
        ASSERT_TRUE(storage::keysAtMost<KeyForm::kSimulation>(least, kb));
        ASSERT_TRUE(storage::keysAtMost<KeyForm::kSimulation>(kb, greatest));
        ASSERT_TRUE(storage::keysAtMost<KeyForm::kSimulation>(least, ka));
        ASSERT_TRUE(storage::keysAtMost<KeyForm::kSimulation>(ka, greatest));
        if (ordered) {
            ASSERT_TRUE(storage::keysAtMost<KeyForm::kSimulation>(ka, kb)) << pair;
            ASSERT_TRUE(storage::keysMayRelate<KeyForm::kSimulation>(kb, ka)) << pair;
        } else if (near) {
            ++unordered;
            keptApart += storage::keysAtMost<KeyForm::kSimulation>(ka, kb) ? 0 : 1;
        }
    }
    EXPECT_GT(unordered, 3000);
    EXPECT_EQ(keptApart, unordered);
}

// The inclusion keys are kept as they are.
TEST(ZoneKeys, InclusionKeysAreKeptWhole) {
    const dbm_inclusion_keys_t a{{-5, INT32_MAX, 70000, INT32_MIN + 1}};
    const dbm_inclusion_keys_t b{{-5, INT32_MAX, 70001, INT32_MIN + 1}};
    const ZoneKeys ka = storage::zoneKeysOf(a);
    const ZoneKeys kb = storage::zoneKeysOf(b);
    EXPECT_TRUE(storage::keysAtMost(KeyForm::kInclusion, ka, kb));
    EXPECT_FALSE(storage::keysAtMost(KeyForm::kInclusion, kb, ka));
    ZoneKeys least = ka;
    ZoneKeys greatest = ka;
    storage::widenKeys<KeyForm::kInclusion>(least, greatest, kb);
    EXPECT_EQ(least.word[2], 70000);
    EXPECT_EQ(greatest.word[2], 70001);
}

}  // namespace
