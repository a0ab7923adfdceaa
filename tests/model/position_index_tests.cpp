/*
 * Checks how a position is mapped to a line record, and how errors and type exceptions are worded.
 * The index cases add records in rising order and then look up positions before, at, between and
 * after them. The error case prints columns obtained by subtracting a record's position from the
 * span, so both must use the same numbering.
 */
#include "model/position_index.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "model/error.h"
#include "model/position.h"
#include "model/type_exception.h"

namespace QAMO {
namespace {

TEST(PositionTest, DefaultSpanHasAllBitsOfTheEndSet) {
    position_t p;
    EXPECT_EQ(p.start, 0u);
    EXPECT_EQ(p.end, 4294967295u);
    EXPECT_TRUE(p.isDefault());
    EXPECT_FALSE(position_t(0, 3).isDefault());
}

TEST(PositionIndexTest, FindsTheRecordThatCoversAPosition) {
    position_index_t index;
    index.add(0, 0, 1, "a");
    index.add(0, 0, 1, "b");
    index.add(7, 6, 2, "b");
    index.add(7, 0, 1, "c");
    index.add(20, 9, 2, "c");

    // Equal positions: the last record wins; below-range positions fall to the first.
    EXPECT_EQ(index.find(0).path, "b");
    // 6 is the last position before the record at 7, so the greatest recorded position not above
    // it, 0, still decides.
    EXPECT_EQ(index.find(6).path, "b");
    EXPECT_EQ(index.find(6).line, 1u);
    EXPECT_EQ(index.find(7).path, "c");
    EXPECT_EQ(index.find(7).line, 1u);
    EXPECT_EQ(index.find(19).line, 1u);  // the end of the last line before 20
    EXPECT_EQ(index.find(20).line, 2u);  // a line start
    EXPECT_EQ(index.find(4000000000u).line, 2u);
}

TEST(PositionIndexTest, SingleRecordCoversEverything) {
    position_index_t index;
    index.add(10, 0, 1, "p");
    for (uint32_t p : {3u, 10u, 500u}) {
        EXPECT_EQ(index.find(p).position, 10u) << p;
    }
}

TEST(PositionIndexTest, RejectsDecreasingPositionsAndEmptyLookups) {
    position_index_t index;
    try {
        index.find(0);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "No positions have been added");
    }
    index.add(7, 0, 1, "x");
    index.add(7, 0, 2, "x");
    try {
        // Equal positions were accepted just above, but 6 is less than the last position 7. The
        // refused record must leave no trace, so the size stays 2.
        index.add(6, 0, 3, "x");
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Positions must be monotonically increasing");
    }
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.find(100).line, 2u);
}

TEST(ErrorTest, TextNamesPathLinesAndColumns) {
    error_t e;
    e.startLine = {10, 0, 3, "/nta/declaration"};
    e.endLine = {20, 5, 4, "/nta/declaration"};
    e.start = 12;
    e.end = 25;
    e.message = "boom";
    std::ostringstream out;
    out << e;
    // Columns are 12 - 10 = 2 and 25 - 20 = 5, counted from 0; the record's offset field takes no
    // part.
    EXPECT_EQ(out.str(), "boom in /nta/declaration at line 3 column 2 to line 4 column 5");

    e.startLine.path.clear();
    std::ostringstream bare;
    bare << e;
    EXPECT_EQ(bare.str(), "boom at line 3 column 2 to line 4 column 5");
}

TEST(TypeExceptionTest, FormatsPlaceholdersButKeepsPlainTextVerbatim) {
    TypeException formatted(boost::format("Duplicate definition of %1%") % "x");
    EXPECT_STREQ(formatted.what(), "Duplicate definition of x");
    // Only a boost::format is expanded; a string may hold stray percent signs.
    TypeException plain(std::string("50% off %1%"));
    EXPECT_STREQ(plain.what(), "50% off %1%");
}

}  // namespace
}  // namespace QAMO
