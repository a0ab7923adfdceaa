#include "base/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Every size gets a zero-filled block on a 2 MiB boundary whose first and
// last bytes can be written, and that goes back without touching its
// neighbours.
TEST(LargeBlock, BlocksStartOnALargePageAndAreZero) {
    const std::size_t large = std::size_t{2} << 20;
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, large + 1,
                                    (std::size_t{16} << 20) + 8}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(base_large_block_allocate(bytes));
        auto* other = static_cast<unsigned char*>(base_large_block_allocate(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % large, 0u);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        std::memset(block, 0xa5, bytes);
        std::memset(other, 0x5a, bytes);
        EXPECT_EQ(block[bytes - 1], 0xa5);
        base_large_block_release(block, bytes);
        EXPECT_EQ(other[0], 0x5a);
        EXPECT_EQ(other[bytes - 1], 0x5a);
        base_large_block_release(other, bytes);
    }
}

}  // namespace
