/*
 * Pins how base_print_size picks a unit, rounds to one decimal and carries, for streams and for a
 * FILE.
 */
#include "base/print_size.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/base/file_capture.h"

namespace {

std::string sizeText(uint64_t bytes) {
    std::ostringstream out;
    base_print_size(out, bytes);
    return out.str();
}

TEST(PrintSize, OneDecimalInTheLargestUnitBelowAThousand) {
    // A unit is 1024 of the one below: 3 * 2^30 + 2^29 bytes are 3.5GB, and one byte short of 2^32
    // rounds up to 4.0GB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0B"},
        {999, "999B"},
        {1024, "1.0kB"},
        {1536, "1.5kB"},
        {1048576, "1.0MB"},
        {3 * 1073741824ull + 536870912ull, "3.5GB"},
        {4294967295ull, "4.0GB"},
        {5ull << 40, "5.0TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(sizeText(bytes), text) << bytes;
}

// A rest of 0.95 or more of a unit carries into the whole number instead of
// printing a two-digit "decimal" such as "0.10kB".
TEST(PrintSize, RoundingCarriesIntoTheWholeNumber) {
    // The carry begins at a rest of 950, as 949 still prints 1.9kB. It can also change the unit:
    // 999kB and 1023 bytes carry to 1000kB, printed as 1.0MB, while 998kB and 1023 bytes stop at
    // 999.0kB.
    const std::pair<uint64_t, const char*> cases[] = {
        {1000, "1.0kB"},
        {1023, "1.0kB"},
        {2047, "2.0kB"},
        {1024 + 950, "2.0kB"},
        {1024 + 949, "1.9kB"},
        {1024 * 999 + 1023, "1.0MB"},
        {1024 * 998 + 1023, "999.0kB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(sizeText(bytes), text) << bytes;
}

TEST(PrintSize, FileFormWritesTheSameText) {
    EXPECT_EQ(base_test::writtenToFile([](FILE* f) { base_print_size(f, 1536); }), "1.5kB");
}

}  // namespace
