/*
 * Pins, byte for byte, what the answer writers put on the stream and how much of a message the two
 * exception types keep. A single dot before a newline closes a stuffed text, which is why dots
 * inside it are doubled. The writers append, so several answers can follow one another on one
 * stream.
 */
#include "server/answer_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/error.h"
#include "server/error_records.h"
#include "server/input_error.h"
#include "server/protocol_error.h"

namespace {

TEST(WriteDotStuffed, DoublesEveryDotAndAppendsOne) {
    struct Case {
        std::string text;
        std::string wire;
    };
    // The closing dot follows the text directly, with no newline added before it: "." becomes its
    // two dots plus one. The last case gives its lengths, 4 and 7, because a plain literal would
    // end at the NUL.
    for (const Case& c : {Case{"a.b", "a..b.\n"}, Case{"", ".\n"}, Case{"x\n", "x\n.\n"},
                          Case{".", "...\n"}, Case{"..\n.", "....\n...\n"},
                          Case{std::string("a\0.b", 4), std::string("a\0..b.\n", 7)}}) {
        std::ostringstream out;
        writeDotStuffed(out, c.text);
        EXPECT_EQ(out.str(), c.wire);
    }
}

TEST(WriteNameLine, EndsEveryNameWithABlank) {
    std::ostringstream out;
    writeNameLine(out, {"x", "P.a"});
    writeNameLine(out, {});
    EXPECT_EQ(out.str(), "x P.a .\n.\n");
}

TEST(WriteErrorAnswer, KeepsTheAnswerOnThreeLines) {
    std::ostringstream out;
    // The line break inside the message turns into a blank, while its dot stays single and the
    // carriage return passes through.
    writeErrorAnswer(out, "two\nlines.\r");
    EXPECT_EQ(out.str(), "error\ntwo lines.\r\n.\n");
}

QAMO::error_t error(QAMO::position_index_t::line_t startLine,
                    QAMO::position_index_t::line_t endLine, uint32_t start, uint32_t end,
                    std::string message) {
    QAMO::error_t e;
    e.startLine = std::move(startLine);
    e.endLine = std::move(endLine);
    e.start = start;
    e.end = end;
    e.message = std::move(message);
    return e;
}

TEST(WriteErrorRecords, WritesPathPositionsAndMessage) {
    const QAMO::position_index_t::line_t declarations{100, 40, 3, "/nta/declaration"};
    const QAMO::position_index_t::line_t guard{200, 0, 1, "/nta/template[1]/transition[2]/label"};
    std::ostringstream out;
    writeErrorRecords(out, "warning",
                      {error(declarations, guard, 104, 209, "a.b\nc"),
                       error(declarations, declarations, 100, 100, "")});
    // Columns count from 1 at the record's position: 104 - 100 + 1 = 5 and 209 - 200 + 1 = 10.
    // Only the start's path is written.
    EXPECT_EQ(out.str(),
              "warning\n/nta/declaration.\n3 5 1 10\na..b\nc.\n"
              "warning\n/nta/declaration.\n3 1 3 1\n.\n");
}

TEST(WriteErrorRecords, ColumnsAreUnsignedDifferences) {
    // A position below its record's, as the table reports it for a position
    // before its first record.
    const QAMO::position_index_t::line_t first{10, 0, 1, ""};
    std::ostringstream out;
    writeErrorRecords(out, "error", {error(first, first, 3, 10, "m")});
    // 3 - 10 + 1 is -6, which wraps to 2^32 - 6.
    EXPECT_EQ(out.str(), "error\n.\n1 4294967290 1 1\nm.\n");
}

TEST(ProtocolError, FormatsAndCutsAt255Characters) {
    // A %s that arrives in the argument is not expanded again.
    EXPECT_STREQ(ProtocolError("%s: Unknown command", "ab%s").what(), "ab%s: Unknown command");
    const std::string longLine(300, 'x');
    const std::string message = ProtocolError("%s: Unknown command", longLine.c_str()).what();
    EXPECT_EQ(message, std::string(255, 'x'));
}

TEST(InputError, KeepsTheFirst255Characters) {
    EXPECT_STREQ(InputError("bad %s query").what(), "bad %s query");
    // 256 characters go in, so just the final a is dropped.
    const std::string message = InputError(std::string(254, 'y') + "za").what();
    EXPECT_EQ(message, std::string(254, 'y') + "z");
}

}  // namespace
