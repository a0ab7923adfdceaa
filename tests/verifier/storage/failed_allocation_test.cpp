// What the state sets build on, when an allocation fails: giving pool
// memory back never allocates; a table insert, an interned array, a stored
// zone and a waiting entry either go in whole or leave their structure as it
// was. Each operation is tried with its k-th heap allocation failing, for
// k = 1, 2, ... until it gets through.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/data_allocator.h"
#include "tests/base/heap_bytes.h"
#include "tests/verifier/storage/random_zones.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/model/hash_table.h"
#include "verifier/storage/abstract_zone_storage.h"
#include "verifier/storage/intern_table.h"
#include "verifier/storage/priority_order.h"
#include "verifier/storage/queue_order.h"
#include "verifier/storage/stack_order.h"
#include "verifier/storage/zone_storage.h"

namespace {

// Runs the operation with its k-th allocation failing, for k = 1, 2, ...,
// calling check after each failure, until it gets through; the number of
// failures.
template <typename Operation, typename Check>
uint64_t untilItGoesThrough(Operation&& operation, Check&& check) {
    for (uint64_t k = 1;; ++k) {
        heap_test::failAllocation(k);
        try {
            operation();
        } catch (const std::bad_alloc&) {
            heap_test::failAllocation(0);
            check();
            if (::testing::Test::HasFatalFailure()) return k;
            continue;
        }
        heap_test::failAllocation(0);
        return k - 1;
    }
}

TEST(FailedAllocation, GivingPoolMemoryBackNeverAllocates) {
    DataAllocator allocator;
    // Blocks of sizes beyond the first free lists, and one-word blocks,
    // each followed by a block that keeps it from being the newest.
    std::vector<std::pair<uint32_t*, uint32_t>> blocks;
    for (uint32_t round = 0; round < 300; ++round) {
        for (uint32_t size : {1u, 2u, 144u, 145u, 200u + round}) {
            blocks.emplace_back(allocator.allocate(size), size);
            allocator.allocate(2);
        }
    }
    const int64_t before = heap_test::liveHeapBytes();
    heap_test::failAllocation(1);
    for (const auto& [block, size] : blocks) allocator.deallocate(block, size);
    heap_test::failAllocation(0);
    EXPECT_EQ(heap_test::liveHeapBytes(), before);
    // Last given back, first taken again.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        EXPECT_EQ(allocator.allocate(it->second), it->first);
    }
}

// A block that needs a new free list, room among the one-word blocks or a
// new pool: when that cannot be had, nothing is handed out and no pool
// changes.
TEST(FailedAllocation, ATakeThatFailsTakesNothing) {
    DataAllocator allocator;
    uint32_t* kept = allocator.allocate(4);
    kept[3] = 7;
    for (uint32_t size : {1u, 300u, DataAllocator::kFirstPoolWords}) {
        const uint32_t pools = allocator.poolCount();
        const uint64_t words = allocator.pooledWords();
        uint32_t* block = nullptr;
        const uint64_t failures = untilItGoesThrough(
            [&] { block = allocator.allocate(size); },
            [&] {
                EXPECT_EQ(allocator.poolCount(), pools);
                EXPECT_EQ(allocator.pooledWords(), words);
            });
        EXPECT_GT(failures, 0u) << size;
        EXPECT_TRUE(allocator.isAllocated(block, size));
    }
    EXPECT_TRUE(allocator.isAllocated(kept, 4));
    EXPECT_EQ(kept[3], 7u);
}

struct Node : HashTable::Node {
    uint32_t id;
};

// The ids along every chain, bucket by bucket.
std::vector<uint32_t> chains(const HashTable& table) {
    std::vector<uint32_t> ids;
    for (uint32_t b = 0; b < table.getBucketCount(); ++b) {
        for (const HashTable::Node* node = table.bucket(b); node != nullptr; node = node->next) {
            ids.push_back(static_cast<const Node*>(node)->id);
        }
        ids.push_back(~0u);
    }
    return ids;
}

// A table that cannot grow keeps its nodes and their order; one given room
// beforehand grows without allocating; both end as a table that never
// failed.
TEST(FailedAllocation, AnInsertThatCannotGrowLeavesTheTableAsItWas) {
    std::vector<Node> nodes(40);
    for (uint32_t k = 0; k < nodes.size(); ++k) {
        nodes[k].hash = k * 0x9e3779b9u;
        nodes[k].id = k;
    }
    std::vector<Node> reference = nodes;
    HashTable table(2);
    HashTable untouched(2);
    for (uint32_t k = 0; k < nodes.size(); ++k) {
        untouched.insert(&reference[k]);
        const std::vector<uint32_t> before = chains(table);
        const uint32_t size = table.size();
        // The table grows at nodes 8, 16 and 32.
        if ((k / 8) % 2 == 0) {
            untilItGoesThrough([&] { table.insert(&nodes[k]); },
                               [&] {
                                   EXPECT_EQ(table.size(), size);
                                   EXPECT_EQ(chains(table), before);
                               });
        } else {
            table.makeRoom();
            heap_test::failAllocation(1);
            table.insertAt(table.chainLink(nodes[k].hash), &nodes[k]);
            heap_test::failAllocation(0);
        }
        ASSERT_EQ(chains(table), chains(untouched)) << k;
    }
    EXPECT_EQ(table.getBucketCount(), 32u);
}

TEST(FailedAllocation, AnInternThatFailsInternsNothing) {
    InternTable table;
    // The table grows at the next new array.
    std::vector<uint32_t> words(3);
    for (uint32_t k = 0; k < 8192; ++k) {
        words = {k, k + 1, k + 2};
        table.intern(words.data(), 3, k);
    }
    words = {1, 2, 3, 4};
    const int64_t before = heap_test::liveHeapBytes();
    const uint32_t* shared = nullptr;
    const uint64_t failures = untilItGoesThrough(
        [&] { shared = table.intern(words.data(), 4, 77); },
        [&] {
            EXPECT_EQ(table.size(), 8192u);
            // Nothing but the grown table's array, made ahead, may stay.
            const int64_t kept = heap_test::liveHeapBytes() - before;
            EXPECT_TRUE(kept == 0 || kept == int64_t{2 * 4096} * int64_t{sizeof(void*)}) << kept;
        });
    EXPECT_EQ(failures, 2u) << "the grown table, then the array";
    EXPECT_EQ(table.size(), 8193u);
    EXPECT_TRUE(table.release(shared)) << "one reference, not one per attempt";
}

class FailedStore : public ::testing::TestWithParam<uint32_t> {};

// The first zone (which makes a minimal-graph store's cache of closed
// forms) and the zone at which the table grows.
TEST_P(FailedStore, StoresNothingOrTheWholeZone) {
    DataAllocator allocator;
    std::unique_ptr<storage::ZoneStorage> store(
        storage::ZoneStorage::create(&allocator, false, GetParam()));
    auto& table = dynamic_cast<storage::AbstractZoneStorage&>(*store);
    std::mt19937 rng(GetParam());
    std::vector<storage::ZoneHandle> handles;
    uint64_t failures = 0;
    while (table.itemCount() < 300) {
        const storage_test::Zone zone = storage_test::randomZone(4, rng);
        const uint32_t items = table.itemCount();
        storage::ZoneHandle handle = nullptr;
        failures += untilItGoesThrough(
            [&] { handle = store->store(zone.data(), 4, storage_test::hashOf(zone)); },
            [&] { ASSERT_EQ(table.itemCount(), items); });
        if (HasFatalFailure()) return;
        if (table.itemCount() == items) {
            // An equal zone was stored already.
            store->release(handle);
            continue;
        }
        ASSERT_EQ(storage::AbstractZoneStorage::referenceCount(handle), 1u)
            << "no reference is left from a failed attempt";
        handles.push_back(handle);
    }
    EXPECT_GE(failures, 1u) << "the table grew";
    for (storage::ZoneHandle handle : handles) store->release(handle);
    EXPECT_EQ(table.itemCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, FailedStore, ::testing::Values(0u, 1u, 2u, 3u, 4u));

struct OrderKind {
    const char* name;
    StateOrder<StateKey>* (*create)();
};

const OrderKind kOrders[] = {
    {"Queue", [] { return static_cast<StateOrder<StateKey>*>(new QueueOrder<StateKey>); }},
    {"Stack", [] { return static_cast<StateOrder<StateKey>*>(new StackOrder<StateKey>); }},
    {"Priority", [] { return static_cast<StateOrder<StateKey>*>(new PriorityOrder<StateKey>); }},
};

class FailedPut : public storage_test::StorageTest,
                  public ::testing::WithParamInterface<OrderKind> {};

// Entries of many priorities (the meta variable), so that puts make new
// lists: a put that fails adds nothing, and the order hands out what a
// twin that never failed hands out.
TEST_P(FailedPut, AddsNothingOrTheEntry) {
    std::unique_ptr<StateOrder<StateKey>> order(GetParam().create());
    std::unique_ptr<StateOrder<StateKey>> twin(GetParam().create());
    const PriorityFunction byMeta = [](const SymbolicState* s) { return s->getMetaVariables()[0]; };
    for (StateOrder<StateKey>* o : {order.get(), twin.get()}) {
        o->setProperty(pipeline::KEY_PRIORITYFUNCTION, reinterpret_cast<const void*>(byMeta));
    }
    std::vector<uint32_t> entries(3000);
    uint64_t failures = 0;
    for (uint32_t k = 0; k < entries.size(); ++k) {
        SymbolicState* state = make({.m = static_cast<int32_t>((k * 7919) % 600)});
        const int32_t size = order->size();
        failures += untilItGoesThrough([&] { order->put(state, &entries[k]); },
                                       [&] { ASSERT_EQ(order->size(), size); });
        if (HasFatalFailure()) return;
        twin->put(state, &entries[k]);
        if (k % 5 == 4) {
            StateKey mine = nullptr;
            StateKey theirs = nullptr;
            ASSERT_TRUE(order->get(mine));
            ASSERT_TRUE(twin->get(theirs));
            ASSERT_EQ(mine, theirs);
        }
        ASSERT_EQ(order->size(), twin->size());
    }
    EXPECT_GT(failures, 0u);
    StateKey mine = nullptr;
    StateKey theirs = nullptr;
    while (twin->get(theirs)) {
        ASSERT_TRUE(order->get(mine));
        ASSERT_EQ(mine, theirs);
    }
    EXPECT_FALSE(order->get(mine));
}

INSTANTIATE_TEST_SUITE_P(Orders, FailedPut, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
