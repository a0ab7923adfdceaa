// A corrupt encoded block ends the process with status 2 and exactly one
// line on standard error, which names what the block was needed for.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbm/encoded_convex_union.h"
#include "dbm/encoded_equality.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/unconstrained.h"

namespace {

// Builds the complete text expected on standard error, closing newline included, because the test
// matches it with testing::Eq: an extra word or a second line would fail the match.
std::string fatal_line(const char* what) {
    return std::string("TESSEL ") + TESSEL_VERSION + " fatal error: invalid encoded DBM " + what +
           "\n";
}

// Forms 2 and 3 (a pair list without the minimal-graph bit), and a pair list
// whose index width no writer uses.
const uint32_t kCorrupt[][4] = {
    {3 | (2u << 16) | (1u << 22), 5, 0, 0},
    {3 | (3u << 16) | (1u << 22), 5, 0, 0},
    {3 | (6u << 16) | (3u << 19) | (1u << 22), 5, 0x10002, 0},
};

// EXPECT_EXIT runs each call in a child process, so a use that ends the process does not stop the
// loops, and what it writes to scratch, matrix or count does not reach the next use. The zone has
// dimension 3 like the blocks, because for the comparisons another dimension is an ordinary
// "different" and not an error.
TEST(EncodedFatalDeathTest, EveryUseOfACorruptBlockEndsTheProcess) {
    std::vector<int32_t> dbm(9), scratch(9);
    dbm_init_unconstrained(dbm.data(), 3);
    // One word holds the bit matrix of dimension 3, which needs 9 bits.
    uint32_t matrix = 0;
    uint32_t count = 0;
    // The line field is the tail given to fatal_line, so it ties each entry point to the purpose
    // its message must name.
    struct Use {
        const char* name;
        const char* line;
        std::function<void(const uint32_t*)> run;
    };
    const Use uses[] = {
        {"read", "to read", [&](const uint32_t* b) { dbm_read_encoded(scratch.data(), b); }},
        {"minimal graph", "to read",
         [&](const uint32_t* b) { dbm_minimal_graph_encoded(&matrix, b, false, scratch.data()); }},
        {"convex union", "to read",
         [&](const uint32_t* b) { dbm_convex_union_encoded(dbm.data(), 3, b, scratch.data()); }},
        {"relation", "to compute relation with",
         [&](const uint32_t* b) { dbm_relation_encoded(dbm.data(), 3, b, scratch.data()); }},
        {"relation without scratch", "to compute relation with",
         [&](const uint32_t* b) { dbm_relation_encoded(dbm.data(), 3, b, nullptr); }},
        {"lazy relation", "to compute relation with",
         [&](const uint32_t* b) { dbm_relation_encoded_lazy(dbm.data(), 3, b, scratch.data()); }},
        {"equality", "to compare with",
         [&](const uint32_t* b) { dbm_equal_encoded(dbm.data(), 3, b); }},
        {"equality with a graph", "to compare with",
         [&](const uint32_t* b) { dbm_equal_encoded_graph(dbm.data(), 3, &matrix, &count, b); }},
        {"equality by decoding", "to compare with",
         [&](const uint32_t* b) { dbm_equal_encoded_decoding(dbm.data(), 3, b, scratch.data()); }},
    };
    for (const Use& use : uses) {
        for (const auto& block : kCorrupt) {
            SCOPED_TRACE(testing::Message() << use.name << ", header " << std::hex << block[0]);
            EXPECT_EXIT(use.run(block), testing::ExitedWithCode(2),
                        testing::Eq(fatal_line(use.line)));
        }
    }
}

TEST(EncodedFatalDeathTest, TheLinesCarryTheVersionOfTheBuild) {
    // With the default version the lines have these lengths.
    if (std::string(TESSEL_VERSION) != "1.0 Beta 1 (rev. 1000)") GTEST_SKIP();
    // The 88 is 7 for the program name and its space, 22 for the version, 34 for the fixed middle,
    // 24 for the purpose and 1 for the newline.
    EXPECT_EQ(fatal_line("to compute relation with").size(), 88u);
    EXPECT_EQ(fatal_line("to read").size(), 71u);
    EXPECT_EQ(fatal_line("to compare with").size(), 79u);
}

}  // namespace
