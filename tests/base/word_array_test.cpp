/*
 * Tests the word-array helpers for filling, copying, comparing and sorting. The first three kinds
 * run over kLengths, so that the code for whole groups of eight and the code for the remaining
 * words are each used alone and together. Writers are checked with a guard word behind the array,
 * comparisons by changing one word at a time, and sorting against std::sort.
 */
#include "base/word_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Differs from every value the tests fill or copy, so an overrun by one word cannot go unnoticed.
constexpr uint32_t kGuard = 0xdeadbeef;

// Lengths around the eight-word groups: empty, lead only, whole groups, both.
const uint32_t kLengths[] = {0, 1, 7, 8, 9, 13, 16, 17, 179, 180};

TEST(WordArray, FillWritesExactlyNWordsAndReturnsTheEnd) {
    for (uint32_t n : kLengths) {
        // The extra word holds the guard, and also gives length 0 a real element to check.
        std::vector<uint32_t> words(n + 1, kGuard);
        uint32_t* end = base_fill_words(words.data(), n, 5);
        EXPECT_EQ(end, words.data() + n);
        EXPECT_EQ(std::count(words.begin(), words.begin() + n, 5u), static_cast<long>(n));
        EXPECT_EQ(words[n], kGuard) << "n=" << n;
    }
}

TEST(WordArray, CopyCopiesExactlyNWords) {
    for (uint32_t n : kLengths) {
        std::vector<uint32_t> src(n);
        // All values are distinct, so a group copied twice or to the wrong place shows up.
        for (uint32_t i = 0; i < n; ++i) src[i] = i * 3 + 1;
        std::vector<uint32_t> dst(n + 1, kGuard);
        base_copy_words(dst.data(), src.data(), n);
        EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin())) << "n=" << n;
        EXPECT_EQ(dst[n], kGuard) << "n=" << n;
    }
}

TEST(WordArray, DifferFromFindsADifferenceAtAnyPosition) {
    for (uint32_t n : kLengths) {
        std::vector<uint32_t> words(n, 7);
        EXPECT_EQ(base_words_differ_from(words.data(), n, 7), 0u) << "n=" << n;
        for (uint32_t at = 0; at < n; ++at) {
            // Only the top bit changes, so a check that loses high bits while combining words
            // would fail. The word is put back afterwards, leaving one difference at a time.
            words[at] = 7 ^ 0x80000000u;
            EXPECT_NE(base_words_differ_from(words.data(), n, 7), 0u) << "n=" << n << " at=" << at;
            words[at] = 7;
        }
    }
}

TEST(WordArray, EqualComparesContentsAndHandlesNull) {
    const uint32_t a[] = {1, 2};
    const uint32_t b[] = {3, 4};
    // With length 0 the contents do not matter, and two different arrays are equal.
    EXPECT_TRUE(base_words_equal(a, b, 0));
    EXPECT_TRUE(base_words_equal(a, a, 2));
    const uint32_t* none = nullptr;
    // Two null pointers are equal whatever the length, so the three words must not be read.
    EXPECT_TRUE(base_words_equal(none, none, 3));
    // One null against an array is unequal even at length 0, unlike two arrays.
    EXPECT_FALSE(base_words_equal(none, a, 0));
    EXPECT_FALSE(base_words_equal(a, none, 2));

    for (uint32_t n : kLengths) {
        std::vector<uint32_t> x(n), y(n);
        // Repeats the index in all four bytes: word 5 is 0x05050505, and 179 still fits without
        // wrapping.
        for (uint32_t i = 0; i < n; ++i) x[i] = y[i] = i * 0x01010101u;
        EXPECT_TRUE(base_words_equal(x.data(), y.data(), n)) << "n=" << n;
        for (uint32_t at = 0; at < n; ++at) {
            y[at] ^= 1;
            EXPECT_FALSE(base_words_equal(x.data(), y.data(), n)) << "n=" << n << " at=" << at;
            y[at] ^= 1;
        }
    }
}

TEST(WordArray, SignedViewsTouchTheSameBits) {
    int32_t words[9];
    EXPECT_EQ(base_fill_words(words, 9, -1), words + 9);
    EXPECT_EQ(base_words_differ_from(words, 9, -1), 0u);
    int32_t copy[9];
    base_copy_words(copy, words, 9);
    EXPECT_TRUE(base_words_equal(copy, words, 9));
    // Word 8 lies beyond the first eight, so a comparison of whole groups alone would miss it.
    copy[8] = 1;
    EXPECT_FALSE(base_words_equal(copy, words, 9));
}

TEST(SortWords, SortsAsUnsignedValues) {
    // Compared as signed, 0xffffffff would be -1 and come first instead of last.
    uint32_t three[] = {3, 0xffffffffu, 1};
    base_sort_words(three, 3);
    EXPECT_EQ(std::vector<uint32_t>(three, three + 3), (std::vector<uint32_t>{1, 3, 0xffffffffu}));

    uint32_t two[] = {0x80000000u, 2};
    base_sort_words(two, 2);
    EXPECT_EQ(two[0], 2u);
    EXPECT_EQ(two[1], 0x80000000u);

    uint32_t one[] = {9};
    base_sort_words(one, 1);
    // A null pointer is accepted with length 0.
    base_sort_words(static_cast<uint32_t*>(nullptr), 0);
    EXPECT_EQ(one[0], 9u);
}

TEST(SortWords, AgreesWithStdSortOnAwkwardInputs) {
    std::vector<std::vector<uint32_t>> inputs;
    for (uint32_t n : {3u, 4u, 5u, 31u, 1000u}) {
        std::vector<uint32_t> ascending(n), descending(n), equal(n, 4), fewValues(n), mixed(n);
        // Seeding with the length makes each run with the same C library sort the same inputs.
        std::srand(n);
        for (uint32_t i = 0; i < n; ++i) {
            ascending[i] = i;
            descending[i] = n - i;
            fewValues[i] = static_cast<uint32_t>(std::rand()) % 3;
            // rand may never set the top bit; the wrapping multiplication spreads the values over
            // all 32 bits.
            mixed[i] = static_cast<uint32_t>(std::rand()) * 2654435761u;
        }
        inputs.insert(inputs.end(), {ascending, descending, equal, fewValues, mixed});
    }
    for (std::vector<uint32_t>& input : inputs) {
        // The copy is taken before base_sort_words reorders the input in place.
        std::vector<uint32_t> expected = input;
        std::sort(expected.begin(), expected.end());
        base_sort_words(input.data(), static_cast<uint32_t>(input.size()));
        EXPECT_EQ(input, expected);
    }
}

}  // namespace
