#include "base/data_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <numeric>
#include <sstream>
#include <utility>
#include <vector>

namespace {

TEST(DataAllocator, ZeroSizedRequestsDoNothing) {
    DataAllocator allocator;
    EXPECT_EQ(allocator.allocate(0), nullptr);
    uint32_t* block = allocator.allocate(3);
    allocator.deallocate(block, 0);
    EXPECT_TRUE(allocator.isAllocated(block, 3));
    EXPECT_EQ(allocator.allocate(3), block + 3);
}

TEST(DataAllocator, NewestBlockReturnsToThePool) {
    DataAllocator allocator;
    uint32_t* block = allocator.allocate(5);
    allocator.deallocate(block, 5);
    EXPECT_FALSE(allocator.isAllocated(block, 5));
    EXPECT_EQ(allocator.allocate(5), block);
    // Not on a free list: a further block comes from the pool behind it.
    EXPECT_EQ(allocator.allocate(5), block + 5);
}

TEST(DataAllocator, ReleasedBlocksAreReusedBySize) {
    DataAllocator allocator;
    uint32_t* a = allocator.allocate(5);
    uint32_t* b = allocator.allocate(5);
    uint32_t* c = allocator.allocate(7);
    allocator.deallocate(a, 5);
    allocator.deallocate(b, 5);
    EXPECT_FALSE(allocator.isAllocated(a, 5));
    EXPECT_TRUE(allocator.isAllocated(c, 7));
    // Last released, first reused; another size does not take them.
    EXPECT_EQ(allocator.allocate(5), b);
    EXPECT_EQ(allocator.allocate(4), c + 7);
    EXPECT_EQ(allocator.allocate(5), a);
}

TEST(DataAllocator, OneWordBlocksAreReusedToo) {
    DataAllocator allocator;
    uint32_t* a = allocator.allocate(1);
    uint32_t* b = allocator.allocate(1);
    allocator.allocate(2);
    allocator.deallocate(a, 1);
    allocator.deallocate(b, 1);
    *a = 0xffffffffu;  // contents of a free one-word block are never read
    EXPECT_FALSE(allocator.isAllocated(b, 1));
    EXPECT_EQ(allocator.allocate(1), b);
    EXPECT_EQ(allocator.allocate(1), a);
}

// The list of a new size is made when a block of that size is taken, so
// that giving blocks back never allocates.
TEST(DataAllocator, FreeListsGrowForLargeBlocks) {
    static_assert(noexcept(std::declval<DataAllocator&>().deallocate(nullptr, 0)));
    DataAllocator allocator;
    EXPECT_EQ(allocator.freeListCount(), 145u);
    uint32_t* big = allocator.allocate(200);
    EXPECT_EQ(allocator.freeListCount(), 208u);
    allocator.allocate(1);
    allocator.deallocate(big, 200);
    EXPECT_EQ(allocator.freeListCount(), 208u);
    EXPECT_EQ(allocator.allocate(200), big);
}

TEST(DataAllocator, PoolOverflowMovesTheRestToAFreeList) {
    DataAllocator allocator;
    const uint32_t pool = DataAllocator::kFirstPoolWords;
    uint32_t* first = allocator.allocate(pool - 300);
    EXPECT_EQ(allocator.poolCount(), 1u);

    uint32_t* second = allocator.allocate(301);  // does not fit in the last 300 words
    EXPECT_EQ(allocator.poolCount(), 2u);
    // The lists reach every size taken, the first block's.
    EXPECT_EQ(allocator.freeListCount(), pool - 300 + 8);
    EXPECT_TRUE(allocator.isAllocated(first, pool - 300));
    EXPECT_TRUE(allocator.isAllocated(second, 301));

    // The rest of the first pool is the 300-word block right after first.
    EXPECT_EQ(allocator.allocate(300), first + (pool - 300));
    // A request that exactly fills the rest of a pool (twice the first)
    // still fits.
    uint32_t* filler = allocator.allocate(2 * pool - 301);
    EXPECT_EQ(filler, second + 301);
    EXPECT_EQ(allocator.poolCount(), 2u);
}

TEST(DataAllocator, OneWordRestOfAPoolIsKept) {
    DataAllocator allocator;
    uint32_t* first = allocator.allocate(DataAllocator::kFirstPoolWords - 1);
    allocator.allocate(2);
    EXPECT_EQ(allocator.poolCount(), 2u);
    EXPECT_EQ(allocator.allocate(1), first + DataAllocator::kFirstPoolWords - 1);
}

// A store that holds little takes little: pools double from a small first
// one up to 1 MiB, a request larger than the next size gets a pool it fits
// in, and the pools after those are full ones.
TEST(DataAllocator, PoolsGrowFromSmallToFullPools) {
    const uint64_t first = DataAllocator::kFirstPoolWords;
    DataAllocator allocator;
    EXPECT_EQ(allocator.pooledWords(), first);
    std::vector<uint64_t> pools{first};
    while (allocator.pooledWords() < DataAllocator::kPoolWords) {
        allocator.allocate(1000);
        if (allocator.pooledWords() != std::accumulate(pools.begin(), pools.end(), uint64_t{0})) {
            pools.push_back(allocator.pooledWords() -
                            std::accumulate(pools.begin(), pools.end(), uint64_t{0}));
        }
    }
    const std::vector<uint64_t> grown{first,     2 * first,  4 * first, 8 * first,
                                      16 * first, DataAllocator::kPoolWords};
    EXPECT_EQ(pools, grown);

    DataAllocator large;
    uint32_t* three = large.allocate(static_cast<uint32_t>(3 * first));
    EXPECT_EQ(large.allocate(1), three + 3 * first);
    EXPECT_EQ(large.pooledWords(), first + 4 * first);
    large.allocate(static_cast<uint32_t>(16 * first + 1));
    EXPECT_EQ(large.pooledWords(), first + 4 * first + DataAllocator::kPoolWords);
}

TEST(DataAllocator, RequestsLargerThanAPoolAreRefused) {
    DataAllocator allocator;
    uint32_t* before = allocator.allocate(4);
    EXPECT_THROW(allocator.allocate(DataAllocator::kPoolWords + 1), std::bad_alloc);
    EXPECT_EQ(allocator.poolCount(), 1u);
    EXPECT_EQ(allocator.allocate(4), before + 4);
    // A whole pool is the largest request.
    uint32_t* whole = allocator.allocate(DataAllocator::kPoolWords);
    EXPECT_EQ(allocator.poolCount(), 2u);
    EXPECT_TRUE(allocator.isAllocated(whole + DataAllocator::kPoolWords - 1, 1));
}

TEST(DataAllocator, ResetKeepsOneEmptyPool) {
    DataAllocator allocator;
    uint32_t* a = allocator.allocate(3);
    allocator.allocate(1);
    allocator.deallocate(a, 3);
    uint32_t* whole = allocator.allocate(DataAllocator::kPoolWords);
    ASSERT_EQ(allocator.poolCount(), 2u);

    allocator.reset();
    EXPECT_EQ(allocator.poolCount(), 1u);
    EXPECT_FALSE(allocator.isAllocated(whole, 1));
    // The free lists are empty: the request comes from the start of the kept pool.
    EXPECT_EQ(allocator.allocate(3), whole);
}

// Large blocks come from the heap but belong to the allocator: giving some
// back, from anywhere in the order they came, leaves the others whole, and
// reset and the destructor free those still held (the sanitizer build
// reports a block left behind or freed twice).
TEST(DataAllocator, LargeBlocksGoWithTheAllocator) {
    DataAllocator allocator;
    constexpr uint32_t kWords = 100000;
    uint32_t* blocks[4];
    for (uint32_t k = 0; k < 4; ++k) {
        blocks[k] = allocator.allocateLarge(kWords + k);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[k]) % 16, 0u);
        blocks[k][0] = k;
        blocks[k][kWords + k - 1] = k;
    }
    allocator.deallocateLarge(blocks[1]);
    allocator.deallocateLarge(blocks[3]);
    allocator.deallocateLarge(nullptr);
    EXPECT_EQ(blocks[0][kWords - 1], 0u);
    EXPECT_EQ(blocks[2][kWords + 1], 2u);
    allocator.reset();
    allocator.allocateLarge(kWords)[kWords - 1] = 5;
}

// Up to four full pools of allocators that went wait for the next ones,
// until they are released. Only full pools are kept: the small first ones
// go back to the heap at once.
TEST(DataAllocator, KeptPoolsWaitUntilReleased) {
    DataAllocator::releaseKeptPools();
    const auto takeFullPool = [](DataAllocator& allocator) {
        allocator.allocate(DataAllocator::kPoolWords / 2);
    };
    { DataAllocator small; }
    EXPECT_EQ(DataAllocator::keptPoolCount(), 0u);
    {
        DataAllocator a, b, c, d, e;
        for (DataAllocator* allocator : {&a, &b, &c, &d, &e}) takeFullPool(*allocator);
    }
    EXPECT_EQ(DataAllocator::keptPoolCount(), 4u);
    {
        DataAllocator next;
        EXPECT_EQ(DataAllocator::keptPoolCount(), 4u);
        takeFullPool(next);
        EXPECT_EQ(DataAllocator::keptPoolCount(), 3u);
    }
    EXPECT_EQ(DataAllocator::keptPoolCount(), 4u);
    DataAllocator::releaseKeptPools();
    EXPECT_EQ(DataAllocator::keptPoolCount(), 0u);
    DataAllocator fresh;
    EXPECT_TRUE(fresh.isAllocated(fresh.allocate(4), 4));
    EXPECT_EQ(DataAllocator::keptPoolCount(), 0u);
}

TEST(DataAllocator, RecordForwardsToTheAllocator) {
    DataAllocator allocator;
    base_allocator_t record = allocator.record();
    uint32_t* block = record.allocate(8, record.context);
    EXPECT_TRUE(allocator.isAllocated(block, 8));
    record.release(block, 8, record.context);
    EXPECT_FALSE(allocator.isAllocated(block, 8));
}

TEST(DataAllocator, PrintsStatistics) {
    DataAllocator allocator;
    uint32_t* a = allocator.allocate(2);
    allocator.allocate(384);
    uint32_t* c = allocator.allocate(384);
    allocator.allocate(1);
    allocator.deallocate(a, 2);
    allocator.deallocate(c, 384);
    std::ostringstream out;
    allocator.printStats(out);
    // 771 words handed out, 386 of them back on the free lists.
    EXPECT_EQ(out.str(),
              "DataAllocator stats: 1 pools allocated\n"
              "Total memory             : 65536B\t= 64.0kB\n"
              "Memory allocated         : 1540B\t= 1.5kB\n"
              "Available in current pool: 62452B\t= 61.0kB\n"
              "Deallocated available    : 1544B\t= 1.5kB\n"
              "Details of deallocated memory: [2]=8B [384]=1.5kB\n");

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    allocator.printStats(file);
    std::rewind(file);
    char text[512] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, length), out.str());
}

}  // namespace
