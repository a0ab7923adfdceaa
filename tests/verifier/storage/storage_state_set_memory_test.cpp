// What a storage set takes from the heap goes with it: the member block of
// a discrete part with more zones than a pool-sized block holds is heap
// memory, and deleting the set (which frees everything at once, never entry
// by entry) must give it back.

#include <gtest/gtest.h>

#include <memory>

#include "tests/base/heap_bytes.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/storage/storage_state_set.h"

namespace {

using SetMemory = storage_test::StorageTest;

// One discrete part with 5,000 zones, none inside another (x = y in
// [k, k + 2]).
constexpr int32_t kZones = 5000;

TEST_F(SetMemory, DeletingASetWithALargeGroupLeavesNoHeapBytes) {
    for (int32_t k = 0; k < kZones; ++k) make({.lower = k, .upper = k + 2});
    auto fill = [&] {
        std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet));
        StateKey key = nullptr;
        for (SymbolicState* state : owned) {
            ASSERT_EQ(set->add(state, false, key, false), StateSet<StateKey>::kStored);
        }
        ASSERT_EQ(set->size(), static_cast<uint32_t>(kZones));
    };
    // The first set also makes what lives as long as the process.
    fill();
    const int64_t before = heap_test::liveHeapBytes();
    fill();
    EXPECT_EQ(heap_test::liveHeapBytes() - before, 0);
}

}  // namespace
