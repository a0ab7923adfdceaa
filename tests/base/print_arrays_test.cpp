/*
 * Pins the exact text of the array printers, down to spaces, stars and line ends. Most cases print
 * into a string stream through streamed; the last test sends two of the same calls to a FILE and
 * expects identical text. In the diff forms a star follows each element that differs from its
 * counterpart.
 */
#include "base/print_arrays.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/base/file_capture.h"

namespace {

// Takes a callable so that each test can bind its own arrays and length; a fresh stream per call
// keeps outputs apart.
template <typename Print>
std::string streamed(Print print) {
    std::ostringstream out;
    print(out);
    return out.str();
}

TEST(PrintArrays, BitsAreWrittenLowBitFirst) {
    // Bits 0, 2 and 31 are set, so the ones stand first, third and last.
    EXPECT_EQ(streamed([](std::ostream& o) { base_print_bits(o, 0x80000005u); }),
              "10100000000000000000000000000001");
    // The digits are those of the first argument: bit 1 is 0 there and 1 in the second, hence
    // "0*".
    EXPECT_EQ(streamed([](std::ostream& o) { base_print_bits_diff(o, 0x1, 0x3); }),
              "10*000000000000000000000000000000");
    const uint32_t words[] = {0x1, 0x2};
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_bits_array(o, words, 2); }),
              "10000000000000000000000000000000 01000000000000000000000000000000");
}

TEST(PrintArrays, BitsDiffArrayMarksBothWays) {
    const uint32_t p[] = {0x1, 0x0};
    const uint32_t q[] = {0x0, 0x0};
    const std::string zeros(32, '0');
    // One line for p, then one for q, both starred at bit 0; the second words are equal and stay
    // unmarked.
    EXPECT_EQ(
        streamed([&](std::ostream& o) { base_print_bits_diff_array(o, p, q, 2); }),
        "1*" + zeros.substr(1) + " " + zeros + "\n" + "0*" + zeros.substr(1) + " " + zeros + "\n");
    // No words means no output, not even the line ends.
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_bits_diff_array(o, p, q, 0); }), "");
}

TEST(PrintArrays, SetsNumbersAndMatrices) {
    const uint32_t bitset[] = {0b101};
    // The number in parentheses counts words, not members: one word holds both 0 and 2.
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_bitset(o, bitset, 1); }), "(1){ 0 2 }");
    const uint32_t twoWords[] = {0, 0x80000000u};
    // Bit 31 of word 1 is member 32 + 31 = 63.
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_bitset(o, twoWords, 2); }), "(2){ 63 }");

    const int32_t a[] = {1, 2};
    const int32_t b[] = {1, 3};
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_ints_diff(o, a, b, 2); }),
              "[ 1 2* ]\n[ 1 3* ]\n");
    const int32_t ints[] = {-1, 7};
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_ints(o, ints, 2); }), "(2)[ -1 7 ]");
    const double doubles[] = {0.5, 2};
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_doubles(o, doubles, 2); }),
              "(2)[ 0.5 2 ]");

    // Bits 0, 4 and 8 of a 3x3 matrix: its diagonal.
    const uint32_t diagonal[] = {0x111};
    // Rows follow each other without padding, so entry (k, k) is bit 3k + k: 0, 4, 8.
    EXPECT_EQ(streamed([&](std::ostream& o) { base_print_bit_matrix(o, diagonal, 3); }),
              "1 0 0 \n0 1 0 \n0 0 1 \n");
}

TEST(PrintArrays, FileFormsMatchStreamForms) {
    const int32_t a[] = {1, 2};
    const int32_t b[] = {1, 3};
    EXPECT_EQ(base_test::writtenToFile([&](FILE* f) { base_print_ints_diff(f, a, b, 2); }),
              "[ 1 2* ]\n[ 1 3* ]\n");
    const uint32_t bitset[] = {0b101};
    EXPECT_EQ(base_test::writtenToFile([&](FILE* f) { base_print_bitset(f, bitset, 1); }),
              "(1){ 0 2 }");
}

}  // namespace
