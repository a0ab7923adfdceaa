/*
 * Checks that the default allocator record, used with its null context, gives a writable block and
 * accepts both that block and null back.
 */
#include "base/allocator.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultAllocator, HandsOutHeapBlocksThroughTheRecord) {
    const base_allocator_t& record = base_default_allocator;
    EXPECT_EQ(record.context, nullptr);
    uint32_t* block = record.allocate(16, record.context);
    ASSERT_NE(block, nullptr);
    for (uint32_t i = 0; i < 16; ++i) block[i] = i;
    record.release(block, 16, record.context);
    record.release(nullptr, 0, record.context);
}

}  // namespace
