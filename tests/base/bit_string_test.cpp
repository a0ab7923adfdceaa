/*
 * Tests the bit-array helpers on small arrays of 32-bit words: ranking set bits, moving bits below
 * a position, and filling words at random. Expected values are worked out by hand, except for the
 * random helpers, which are checked by bit count or against std::rand itself.
 */
#include "base/bit_string.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <vector>

namespace {

// Fills tables beforehand, so a slot that was never written can be told from one holding a rank.
constexpr uint32_t kUntouched = 0xdeadbeef;

TEST(BitsToIndices, RanksSetBitsAndLeavesClearSlots) {
    // Bits 1, 2 and 4 are set, so they get ranks 0, 1 and 2.
    const uint32_t bits[] = {0b10110};
    std::vector<uint32_t> table(32, kUntouched);
    EXPECT_EQ(base_bits_to_indices(bits, 1, table.data()), 3u);
    EXPECT_EQ(table[1], 0u);
    EXPECT_EQ(table[2], 1u);
    EXPECT_EQ(table[4], 2u);
    EXPECT_EQ(table[0], kUntouched);
    EXPECT_EQ(table[3], kUntouched);
    EXPECT_TRUE(base_check_indices(bits, 1, table.data(), 3));
    // Three bits are set, so a count of 2 must be rejected.
    EXPECT_FALSE(base_check_indices(bits, 1, table.data(), 2));
}

TEST(BitsToIndices, RanksContinueAcrossWords) {
    // The set bits are 0, 31 and 64; the empty middle word adds nothing to the rank.
    const uint32_t bits[] = {0x80000001u, 0, 0x1u};
    std::vector<uint32_t> table(96, kUntouched);
    EXPECT_EQ(base_bits_to_indices(bits, 3, table.data()), 3u);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[31], 1u);
    EXPECT_EQ(table[64], 2u);
    EXPECT_TRUE(base_check_indices(bits, 3, table.data(), 3));
    // Rank 2 now appears twice, at 31 and 64, and rank 1 is gone.
    table[31] = 2;
    EXPECT_FALSE(base_check_indices(bits, 3, table.data(), 3));
}

// In the first case bits 6 and 7 lie at or above position 6; bits 4 and 5 are taken, so they land
// in 2 and 3, giving 0x3c.
TEST(BitsMoveBelow, MovesBitsDownIntoClearPlaces) {
    struct Case {
        std::vector<uint32_t> bits;
        uint32_t position;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{0xf0}, 6, {0x3c}},
        {{0xf, 0xf00}, 40, {0xf, 0xf0}},
        // Crosses into the preceding word from bit 31.
        {{0x0, 0x3}, 32, {0xc0000000u, 0x0}},
        // More bits than room below: the surplus is dropped.
        {{0xfffffff0u}, 2, {0x3}},
        // Position beyond the last word: nothing.
        {{0xf0}, 32, {0xf0}},
        // Nothing at or above the position.
        {{0x5}, 8, {0x5}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> bits = c.bits;
        base_bits_move_below(bits.data(), static_cast<uint32_t>(bits.size()), c.position);
        EXPECT_EQ(bits, c.expected) << "position " << c.position;
    }
    base_bits_move_below(nullptr, 0, 0);
}

TEST(RandomBits, HasExactlyTheRequestedSetBitsAndTheMask) {
    std::srand(11);
    for (uint32_t wanted : {0u, 1u, 5u, 40u, 64u, 90u}) {
        std::vector<uint32_t> bits(3, kUntouched);
        // The mask has two bits, so it can be demanded only when at least two set bits are wanted.
        const uint32_t mask = wanted >= 2 ? 0x3 : 0;
        base_random_bits(bits.data(), 3, wanted, mask);
        uint32_t count = 0;
        for (uint32_t w : bits) count += static_cast<uint32_t>(std::popcount(w));
        EXPECT_EQ(count, wanted);
        if (wanted != 0) {
            EXPECT_EQ(bits[0] & mask, mask) << wanted;
        }
    }
}

TEST(RandomWords, FollowsThePseudoRandomGenerator) {
    std::srand(5);
    const uint32_t first = static_cast<uint32_t>(std::rand());
    const uint32_t second = static_cast<uint32_t>(std::rand());
    // Seeding again restarts the sequence, so each word must equal one rand() result, in order.
    std::srand(5);
    uint32_t words[2];
    base_random_words(words, 2);
    EXPECT_EQ(words[0], first);
    EXPECT_EQ(words[1], second);
}

}  // namespace
