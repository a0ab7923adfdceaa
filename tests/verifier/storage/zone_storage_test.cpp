#include "verifier/storage/zone_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "dbm/convex_union.h"
#include "dbm/relation.h"
#include "dbm/simulation.h"
#include "pipeline/property_keys.h"
#include "tests/verifier/storage/random_zones.h"
#include "verifier/storage/abstract_zone_storage.h"
#include "verifier/storage/dbm_storage.h"

namespace {

using storage::AbstractZoneStorage;
using storage::ZoneHandle;
using storage::ZoneStorage;
using storage_test::hashOf;
using storage_test::randomZone;
using storage_test::Zone;

class ZoneStorageTest : public ::testing::TestWithParam<uint32_t> {
  protected:
    ZoneStorageTest() : store(ZoneStorage::create(&allocator, false, GetParam())) {}

    AbstractZoneStorage& table() { return dynamic_cast<AbstractZoneStorage&>(*store); }
    ZoneHandle put(const Zone& zone, uint32_t n) {
        return store->store(zone.data(), n, hashOf(zone));
    }

    DataAllocator allocator;
    std::unique_ptr<ZoneStorage> store;
};

TEST_P(ZoneStorageTest, EqualZonesShareOneItemAndReadBack) {
    std::mt19937 rng(GetParam());
    for (uint32_t n : {2u, 3u, 5u, 16u}) {
        for (int round = 0; round < 50; ++round) {
            const Zone a = randomZone(n, rng);
            const Zone b = randomZone(n, rng);
            const uint32_t before = table().itemCount();
            const ZoneHandle first = put(a, n);
            const ZoneHandle again = put(a, n);
            EXPECT_EQ(first, again);
            const ZoneHandle other = put(b, n);
            EXPECT_EQ(a == b, first == other);

            Zone out(n * n, 0);
            EXPECT_EQ(store->read(out.data(), first), n);
            EXPECT_EQ(out, a);
            EXPECT_EQ(store->dimension(first), n);

            store->release(first);
            store->release(other);
            EXPECT_EQ(store->read(out.data(), first), n) << "one reference is left";
            store->release(first);
            EXPECT_EQ(table().itemCount(), before);
        }
    }
}

TEST_P(ZoneStorageTest, RelationToStoredZoneAgreesWithTheZoneLibrary) {
    std::mt19937 rng(100 + GetParam());
    for (uint32_t n : {2u, 3u, 4u, 15u}) {
        int related = 0;
        for (int round = 0; round < 300; ++round) {
            const Zone a = randomZone(n, rng, 3);
            const Zone b = randomZone(n, rng, 3);
            const ZoneHandle stored = put(b, n);
            const uint32_t expected = dbm_relation(a.data(), b.data(), n);
            related += expected != dbm_relation_different;
            EXPECT_EQ(store->relation(a.data(), n, stored), expected);

            Zone joined = a;
            store->readUnion(joined.data(), n, stored);
            Zone reference = a;
            dbm_convex_union(reference.data(), b.data(), n);
            EXPECT_EQ(joined, reference);
            store->release(stored);
        }
        EXPECT_GT(related, 30) << "the draws must exercise inclusion";
    }
}

TEST_P(ZoneStorageTest, DimensionOneIsTheNullHandle) {
    const Zone single{dbm_le_zero};
    const ZoneHandle handle = put(single, 1);
    EXPECT_EQ(handle, nullptr);
    dbm_bound_t out = 7;
    EXPECT_EQ(store->read(&out, nullptr), 1u);
    EXPECT_EQ(out, dbm_le_zero);
    EXPECT_EQ(store->dimension(nullptr), 1u);
    EXPECT_EQ(store->relation(single.data(), 1, nullptr), dbm_relation_equal);
    const bool inexact = false;
    store->setProperty(pipeline::KEY_EXACT_RELATION, &inexact);
    EXPECT_EQ(store->relation(single.data(), 1, nullptr), dbm_relation_subset);
    EXPECT_EQ(table().itemCount(), 0u);
}

TEST_P(ZoneStorageTest, ReferenceCountSaturates) {
    std::mt19937 rng(7);
    const Zone zone = randomZone(3, rng);
    const ZoneHandle handle = put(zone, 3);
    for (int k = 0; k < 0xfffd; ++k) put(zone, 3);
    EXPECT_EQ(AbstractZoneStorage::referenceCount(handle), 0xfffeu);
    put(zone, 3);
    put(zone, 3);
    EXPECT_EQ(AbstractZoneStorage::referenceCount(handle), 0xffffu);
    for (int k = 0; k < 0x10005; ++k) store->release(handle);
    EXPECT_EQ(AbstractZoneStorage::referenceCount(handle), 0xffffu);
    EXPECT_EQ(table().itemCount(), 1u);
}

TEST_P(ZoneStorageTest, OnlyTheHighHashBitsAreKept) {
    std::mt19937 rng(3);
    const Zone zone = randomZone(3, rng);
    // Same bucket, different high halves: the two are never compared, so the
    // zone is stored twice. The same hash always finds the first copy.
    const ZoneHandle first = store->store(zone.data(), 3, 0x00010005);
    const ZoneHandle second = store->store(zone.data(), 3, 0x00020005);
    EXPECT_NE(first, second);
    EXPECT_EQ(store->store(zone.data(), 3, 0x00010005), first);
}

// The table starts small and doubles past one item per bucket, splitting by
// the low halves of the hashes up to 2^16 buckets and by the high halves the
// items keep from there on; every zone is found again at every size.
TEST_P(ZoneStorageTest, TableGrowsFromSmallAndKeepsFindingItsZones) {
    auto zone = [](uint32_t k) {
        return Zone{dbm_le_zero, dbm_le_zero, dbm_le(static_cast<int32_t>(k)), dbm_le_zero};
    };
    auto hash = [](uint32_t k) { return k * 0x9e3779b9u; };
    EXPECT_LT(table().bucketMask(), 0xffffu);
    std::vector<ZoneHandle> handles;
    for (uint32_t k = 0; k < 0x10000; ++k) {
        handles.push_back(store->store(zone(k).data(), 2, hash(k)));
        EXPECT_GE(table().bucketMask(), table().itemCount());
        if (k == 0xfffe) {
            EXPECT_EQ(table().bucketMask(), 0xffffu);
        }
    }
    EXPECT_EQ(table().bucketMask(), 0x1ffffu);
    for (uint32_t k = 0; k < 0x10000; k += 97) {
        EXPECT_EQ(store->store(zone(k).data(), 2, hash(k)), handles[k]) << "zone " << k;
    }
    EXPECT_EQ(table().itemCount(), 0x10000u);
}

// A zone that two states stored and both let go is kept for a while, and
// the next store of it takes the same item back; zones stored once are
// freed at once, and retired ones go in time, or all together once stores
// take back too few of them. Whatever the store keeps or frees, each zone
// still referenced is found again and reads back as itself, and the count
// holds exactly those.
TEST_P(ZoneStorageTest, LetGoZonesAreTakenBackOrFreedWhileHeldOnesStay) {
    auto zone = [](uint32_t k) {
        return Zone{dbm_le_zero, dbm_le_zero, dbm_le(static_cast<int32_t>(k) + 1), dbm_le_zero};
    };
    auto hash = [&](uint32_t k) { return hashOf(zone(k)); };
    std::vector<uint32_t> references;
    std::vector<ZoneHandle> handles;
    uint32_t held = 0;
    auto put = [&](uint32_t k) {
        if (k >= references.size()) {
            references.resize(k + 1, 0);
            handles.resize(k + 1, nullptr);
        }
        const ZoneHandle handle = store->store(zone(k).data(), 2, hash(k));
        if (references[k]++ > 0) {
            ASSERT_EQ(handle, handles[k]) << "zone " << k;
        } else {
            ++held;
        }
        handles[k] = handle;
    };
    auto release = [&](uint32_t k) {
        store->release(handles[k]);
        held -= --references[k] == 0;
    };
    auto allHeldReadBack = [&] {
        ASSERT_EQ(table().itemCount(), held);
        Zone out(4);
        for (uint32_t k = 0; k < references.size(); ++k) {
            if (references[k] == 0) continue;
            ASSERT_EQ(store->read(out.data(), handles[k]), 2u);
            ASSERT_EQ(out, zone(k)) << "zone " << k;
        }
    };

    put(0);
    put(0);
    const ZoneHandle first = handles[0];
    release(0);
    release(0);
    EXPECT_EQ(table().itemCount(), 0u);
    put(0);
    if (GetParam() != 0) {
        EXPECT_EQ(handles[0], first);
        EXPECT_EQ(AbstractZoneStorage::referenceCount(first), 1u);
    }
    release(0);

    // Thousands of zones shared and let go, some soon wanted again, most
    // not: the retired ones come and go.
    std::mt19937 rng(GetParam() + 11);
    std::geometric_distribution<uint32_t> pick(0.001);
    for (int step = 0; step < 200000; ++step) {
        const uint32_t k = std::min<uint32_t>(pick(rng), 4000);
        if (k < references.size() && references[k] > 0 && rng() % 2 == 0) {
            release(k);
        } else {
            put(k);
        }
        if (step % 20000 == 0) allHeldReadBack();
    }
    allHeldReadBack();
    // Every zone is found again, where it is held and where it went.
    auto findEachAgain = [&] {
        const auto zones = static_cast<uint32_t>(references.size());
        for (uint32_t k = 0; k < zones; ++k) put(k);
        for (uint32_t k = 0; k < zones; ++k) put(k);
        allHeldReadBack();
        for (uint32_t k = 0; k < zones; ++k) {
            release(k);
            release(k);
        }
    };
    findEachAgain();

    // Anew: thousands retired that no store wants again, beside zones held.
    store->clear();
    references.assign(references.size(), 0);
    held = 0;
    for (uint32_t k = 0; k < 100; ++k) put(k);
    for (uint32_t k = 5000; k < 11000; ++k) {
        put(k);
        put(k);
        release(k);
        release(k);
        if (k % 1000 == 0) allHeldReadBack();
    }
    allHeldReadBack();
    findEachAgain();
    for (uint32_t k = 0; k < 100; ++k) release(k);
    EXPECT_EQ(table().itemCount(), 0u);
}

// A stored zone's memory, once freed, may hold the next zone stored: what
// was remembered of the first (the closed form the relation and the reads
// use, row 0 of it that simulation uses) must never be taken for the second.
TEST_P(ZoneStorageTest, FreedMemoryHoldingAnotherZoneIsReadAsThatZone) {
    std::mt19937 rng(300 + GetParam());
    int reused = 0;
    for (uint32_t n : {3u, 6u, 9u}) {
        std::vector<int32_t> lower(n, 3);
        std::vector<int32_t> upper(n, 3);
        dbm_lazy_lu_t constants{lower.data(), upper.data(), nullptr};
        Zone row(n);
        // What the stored constraints of a zone just stored show, and that
        // it is never a refutation where z simulates the zone.
        auto simulatedBy = [&](const Zone& z, ZoneHandle handle, const Zone& stored) {
            const uint32_t shown = store->simulatedBy(z.data(), n, &constants, handle, row.data());
            if (shown == dbm_relation_different) {
                EXPECT_FALSE(
                    dbm_is_simulated_lu(stored.data(), z.data(), n, lower.data(), upper.data()));
            }
            return shown;
        };
        for (int round = 0; round < 400; ++round) {
            const Zone a = randomZone(n, rng, 3);
            Zone b = randomZone(n, rng, 3);
            const ZoneHandle first = put(a, n);
            Zone out(n * n, 0);
            store->read(out.data(), first);
            EXPECT_EQ(store->relation(b.data(), n, first), dbm_relation(b.data(), a.data(), n));
            simulatedBy(b, first, a);
            store->release(first);
            const ZoneHandle second = put(b, n);
            reused += second == first;
            store->read(out.data(), second);
            ASSERT_EQ(out, b);
            ASSERT_EQ(store->relation(a.data(), n, second), dbm_relation(a.data(), b.data(), n));
            // As shown of the zone stored, asked the first time.
            const uint32_t shown = simulatedBy(a, second, b);
            if (dynamic_cast<storage::DBMStorage*>(store.get()) != nullptr) {
                ASSERT_EQ(shown,
                          dbm_encoded_simulated_by(a.data(), n, &constants, second, row.data()))
                    << "zone " << round;
            }
            if (store->simulatedBy(a.data(), n, &constants, second, row.data()) != shown) {
                ADD_FAILURE() << "asked again, zone " << round;
            }
            const ZoneHandle again = put(a, n);
            ASSERT_EQ(again == second, a == b);
            store->release(again);
            store->release(second);
            // Every reference went back: the next round reuses the memory.
            ASSERT_EQ(table().itemCount(), 0u);
        }
    }
    EXPECT_GT(reused, 50);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, ZoneStorageTest, ::testing::Values(0u, 1u, 2u, 3u, 4u),
                         [](const auto& info) { return "Type" + std::to_string(info.param); });

TEST(ZoneStorageFactory, UnknownTypesFallBackToTheCopyWithoutDiagonal) {
    EXPECT_STREQ(ZoneStorage::typeName(4), "DBM minimal graph reduction on int16");
    EXPECT_STREQ(ZoneStorage::typeName(0), "Simple DBM copy");
    EXPECT_STREQ(ZoneStorage::typeName(9), "DBM copy without diagonal");
    DataAllocator allocator;
    std::unique_ptr<ZoneStorage> store(ZoneStorage::create(&allocator, false, 9));
    auto* dbm = dynamic_cast<storage::DBMStorage*>(store.get());
    ASSERT_NE(dbm, nullptr);
}

TEST(InexactSimpleStorage, ReportsOnlyInclusion) {
    DataAllocator allocator;
    std::unique_ptr<ZoneStorage> store(ZoneStorage::create(&allocator, false, 0));
    const bool inexact = false;
    store->setProperty(pipeline::KEY_EXACT_RELATION, &inexact);
    store->setProperty(pipeline::KEY_EXACT_RELATION, nullptr);
    EXPECT_FALSE(store->isExactRelation());
    const Zone small{dbm_le_zero, dbm_le_zero, dbm_le(2), dbm_le_zero};
    const Zone large{dbm_le_zero, dbm_le_zero, dbm_le(5), dbm_le_zero};
    const ZoneHandle stored = store->store(small.data(), 2, hashOf(small));
    EXPECT_EQ(store->relation(small.data(), 2, stored), dbm_relation_subset) << "equal";
    EXPECT_EQ(store->relation(large.data(), 2, stored), dbm_relation_different) << "superset";
}

TEST(EncodedZoneStorage, ScratchGrowsWithTwoSpareDimensionsAndNeverShrinks) {
    DataAllocator allocator;
    storage::DBMStorage store(&allocator, false, true);
    std::mt19937 rng(5);
    EXPECT_EQ(store.scratchDimension(), 13u);
    const Zone big = randomZone(14, rng);
    const ZoneHandle handle = store.store(big.data(), 14, hashOf(big));
    store.relation(big.data(), 14, handle);
    EXPECT_EQ(store.scratchDimension(), 16u);
    const Zone small = randomZone(4, rng);
    store.relation(small.data(), 4, store.store(small.data(), 4, hashOf(small)));
    EXPECT_EQ(store.scratchDimension(), 16u);
}

}  // namespace
