/*
 * Pins how the client's bytes are cut into lines and blocks, checking both what a reader returns
 * and where it stops. The stopping point matters as much as the text, since whatever is read next
 * starts there. Block readers end at a line holding one dot and ignore carriage returns, whereas
 * readLine keeps them.
 */
#include "server/client_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Drains the stream, so it has to be the last look at it. The iterator reads the buffer directly
// and keeps blanks and newlines.
std::string rest(std::istream& in) {
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct BlockCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string input;
    bool found;
    std::string text;  // when found
    std::string rest;
};

class ReadBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(ReadBlock, StopsAfterTheDotLine) {
    const BlockCase& c = GetParam();
    std::istringstream in(c.input);
    std::string text;
    EXPECT_EQ(readBlock(in, text), c.found);
    // Without a closing dot line the test leaves the content of text open; the input must still be
    // used up as the case says.
    if (c.found) {
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(rest(in), c.rest);
}

// A block dropped unread ends where its reading would have ended.
TEST_P(ReadBlock, SkippedEndsWhereItsReadingEnds) {
    const BlockCase& c = GetParam();
    std::istringstream in(c.input);
    skipBlock(in);
    EXPECT_EQ(rest(in), c.rest);
}

// The first line is text even if it is a dot, so ".\nx\n.\n" yields ".\nx\n" and ".\n" alone is no
// complete block. The closing dot line also needs its newline: "x\n." is not found.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadBlock,
    testing::Values(BlockCase{"Lines", "a\nbc\n.\nversion\n", true, "a\nbc\n", "version\n"},
                    BlockCase{"CarriageReturns", "a\r\nb\rc\r\n.\r\nversion\r\n", true, "a\nbc\n",
                              "version\r\n"},
                    BlockCase{"DotFirstLineIsText", ".\nx\n.\n", true, ".\nx\n", ""},
                    BlockCase{"DotLinesAfterText", "x\n.\n.\n", true, "x\n", ".\n"},
                    BlockCase{"EmptyFirstLine", "\n.\nq", true, "\n", "q"},
                    BlockCase{"DotsInsideLines", "a.\n..\n .\n.\n", true, "a.\n..\n .\n", ""},
                    BlockCase{"DotLineAtEndOfInput", "x\n.", false, "", ""},
                    BlockCase{"EndsWithoutDotLine", "x\ny\n", false, "", ""},
                    BlockCase{"OnlyADotLine", ".\n", false, "", ""},
                    BlockCase{"Empty", "", false, "", ""}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(ReadLine, KeepsCarriageReturnsAndConsumesTheNewline) {
    std::istringstream in("ab\r\n\ncd");
    std::string line;
    EXPECT_EQ(readLine(in, 18, line), LineLength::Fits);
    EXPECT_EQ(line, "ab\r");
    EXPECT_EQ(readLine(in, 18, line), LineLength::Fits);
    EXPECT_EQ(line, "");
    EXPECT_FALSE(inputEnded(in));
    EXPECT_EQ(readLine(in, 18, line), LineLength::Fits);
    EXPECT_EQ(line, "cd");
    EXPECT_TRUE(inputEnded(in));
    // Reading past the end looks just like reading an empty line, Fits with no text; only
    // inputEnded tells the two apart.
    EXPECT_EQ(readLine(in, 18, line), LineLength::Fits);
    EXPECT_EQ(line, "");
}

TEST(ReadLine, ReadsAnOverlongLineToItsEnd) {
    std::istringstream in("12345\n123456\nquit\n1234567");
    std::string line;
    EXPECT_EQ(readLine(in, 5, line), LineLength::Fits);
    EXPECT_EQ(line, "12345");
    // The limit leaves out the newline, so five characters fit and six do not. The surplus 6 is
    // consumed with its newline, otherwise the next read would return it instead of quit.
    EXPECT_EQ(readLine(in, 5, line), LineLength::TooLong);
    EXPECT_EQ(line, "12345");
    EXPECT_EQ(readLine(in, 5, line), LineLength::Fits);
    EXPECT_EQ(line, "quit");
    EXPECT_EQ(readLine(in, 5, line), LineLength::TooLong);
    EXPECT_TRUE(inputEnded(in));
}

TEST(ReadInputChar, SkipsCarriageReturns) {
    std::istringstream in("\r\ra\r");
    EXPECT_EQ(readInputChar(in), 'a');
    // The trailing carriage return is skipped too, so the end is reported rather than one more
    // character.
    EXPECT_EQ(readInputChar(in), EOF);
    EXPECT_TRUE(inputEnded(in));
}

TEST(DiscardBlockRest, StopsAfterTheDotLine) {
    struct Case {
        std::string input;
        std::string rest;
    };
    // A dot on the first line ends the block here, unlike in readBlock: ".\n.\n" leaves the second
    // ".\n". Neither ". " nor ".." ends it, and without a dot line everything is consumed.
    for (const Case& c :
         {Case{"a\n. \n..\n.\nversion\n", "version\n"}, Case{"\n.\r\nversion\n", "version\n"},
          Case{".\n.\n", ".\n"}, Case{"a\nb\n", ""}, Case{"", ""}}) {
        std::istringstream in(c.input);
        discardBlockRest(in);
        EXPECT_EQ(rest(in), c.rest) << c.input;
    }
}

TEST(IsBlockEndLine, IsADotOnceCarriageReturnsAreDropped) {
    EXPECT_TRUE(isBlockEndLine("."));
    EXPECT_TRUE(isBlockEndLine(".\r"));
    EXPECT_TRUE(isBlockEndLine("\r.\r"));
    EXPECT_FALSE(isBlockEndLine(""));
    EXPECT_FALSE(isBlockEndLine(".."));
    EXPECT_FALSE(isBlockEndLine(". "));
}

}  // namespace
