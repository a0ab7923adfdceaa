/*
 * Checks how option lines of the protocol are parsed, stored and refused, from single values and
 * names up to whole option blocks read from a stream. Tests give a line to a default or prepared
 * ServerState and compare the result with an expected state or the text of the ProtocolError. A
 * second theme is the checker cached in the state: a line that changes a stored value must drop
 * it, while a refused line or an equal value must leave it in place. The block tests also check
 * where reading stops, since the next command follows in the same stream.
 */
#include "server/option_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "server/protocol_error.h"
#include "server/server_state.h"
#include "tests/server/test_checker.h"

namespace {

// Turns the outcome of an action into a string, so that one comparison covers both the throw and
// its message. An action that returns normally gives "accepted", which differs from the messages
// expected here. Only ProtocolError is caught; another exception passes through and fails the
// test.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProtocolError& error) {
        return error.what();
    }
    return "accepted";
}

TEST(ParseIntValue, ReadsTheLeadingInteger) {
    EXPECT_EQ(parseIntValue("7"), 7);
    // White space before the sign is skipped and reading stops at the first character that is no
    // digit, so the trailing x does no harm.
    EXPECT_EQ(parseIntValue(" \t\r-12x"), -12);
    EXPECT_EQ(parseIntValue("+3 4"), 3);
    EXPECT_EQ(parseIntValue("2abc"), 2);
    EXPECT_EQ(parseIntValue("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a value of a wider type.
    EXPECT_EQ(parseIntValue("-2147483648"), -2147483647 - 1);
    // Leading zeros do not count towards overflow; the value decides, not the number of digits.
    EXPECT_EQ(parseIntValue("-0000000000000000000000001"), -1);
    // The refused texts either have no digit directly after the optional sign, as in "- 1", or lie
    // beyond the range of int, two of them by exactly one.
    for (const char* bad :
         {"", " ", "x1", "+", "- 1", "2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_EQ(refusal([&] { parseIntValue(bad); }), "Bad integer value") << bad;
    }
}

TEST(ParseBoolValue, LooksAtTheFirstCharacterOnly) {
    EXPECT_TRUE(parseBoolValue('1'));
    EXPECT_TRUE(parseBoolValue('T'));
    EXPECT_FALSE(parseBoolValue('0'));
    EXPECT_FALSE(parseBoolValue('F'));
    for (char bad : {'t', 'f', '2', 'y', '\r'}) {
        EXPECT_EQ(refusal([&] { parseBoolValue(bad); }),
                  "Protocol violation: T, F, 0 or 1 expected");
    }
}

TEST(LookupOption, MatchesWholeNamesOnly) {
    ASSERT_NE(lookupOption("zoneFormat", 10), nullptr);
    EXPECT_EQ(lookupOption("zoneFormat", 10)->option, Option::ZoneFormat);
    // A length of 4 passes only "zone", so this fails if a mere prefix is taken for a match. The
    // next line does the same for a name that differs in case alone.
    EXPECT_EQ(lookupOption("zoneFormat", 4), nullptr);
    EXPECT_EQ(lookupOption("Order", 5), nullptr);
}

// What each accepted line stores; everything else keeps its initial value.
struct Stored {
    const char* line;
    // Edits a default state into the expected one, so a row names only the field its line changes.
    std::function<void(ServerState&)> expect;
};

TEST(ApplyOptionLine, StoresEveryOption) {
    // An empty function means that the state must still equal the default one, as for "order 0",
    // which stores the value already there. Both spellings of a true reuse set the bit 0x100, so
    // the test also fixes where reuse lives inside flags.
    const std::vector<Stored> cases = {
        {"order 1", [](ServerState& s) { s.serverOptions.order = 1; }},
        {"order 2", [](ServerState& s) { s.serverOptions.order = 2; }},
        {"order 0", [](ServerState&) {}},
        {"reduction 0", [](ServerState& s) { s.serverOptions.reduction = 0; }},
        {"reduction 2", [](ServerState& s) { s.serverOptions.reduction = 2; }},
        {"representation 99", [](ServerState& s) { s.serverOptions.representation = 99; }},
        {"representation -4", [](ServerState& s) { s.serverOptions.representation = -4; }},
        {"reuse 1", [](ServerState& s) { s.serverOptions.flags = 0x100; }},
        {"reuse True", [](ServerState& s) { s.serverOptions.flags = 0x100; }},
        {"reuse F", [](ServerState&) {}},
        {"trace 3", [](ServerState& s) { s.serverOptions.trace = 3; }},
        {"trace 2abc", [](ServerState& s) { s.serverOptions.trace = 2; }},
        {"trace  1", [](ServerState& s) { s.serverOptions.trace = 1; }},
        // White space as formatted input reads it.
        {"trace \t\v\f2\r", [](ServerState& s) { s.serverOptions.trace = 2; }},
        {"normalise T", [](ServerState& s) { s.normalise = true; }},
        {"zoneFormat 0", [](ServerState& s) { s.zoneFormat = 0; }},
        {"storeFlag 1", [](ServerState& s) { s.storeFlag = true; }},
        {"speed 3", [](ServerState&) {}},
    };
    for (const Stored& c : cases) {
        // A new state for each row keeps a value stored by one line from hiding a failure of the
        // next.
        ServerState state;
        applyOptionLine(state, c.line);
        ServerState expected;
        c.expect(expected);
        EXPECT_EQ(state.serverOptions, expected.serverOptions) << c.line;
        EXPECT_EQ(state.zoneFormat, expected.zoneFormat) << c.line;
        EXPECT_EQ(state.normalise, expected.normalise) << c.line;
        EXPECT_EQ(state.storeFlag, expected.storeFlag) << c.line;
    }
}

TEST(ApplyOptionLine, OrderOutsideItsChoicesIsBreadthFirst) {
    ServerState state;
    // Order starts from 2 and later from 1, so the 0 read afterwards must have been stored by the
    // line with the bad value. That line is accepted, unlike an out-of-range reduction or trace.
    applyOptionLine(state, "order 2");
    applyOptionLine(state, "order 7");
    EXPECT_EQ(state.serverOptions.order, 0);
    applyOptionLine(state, "order 1");
    applyOptionLine(state, "order -1");
    EXPECT_EQ(state.serverOptions.order, 0);
}

TEST(ApplyOptionLine, ReuseKeepsTheOtherFlagBytes) {
    ServerState state;
    // The outer bytes are filled with ones and the middle two are clear. Setting reuse turns
    // 0xff0000ff into 0xff0001ff and clearing it restores the first value, so a write of the whole
    // word would show.
    state.serverOptions.flags = static_cast<int32_t>(0xff0000ffu);
    applyOptionLine(state, "reuse T");
    EXPECT_EQ(static_cast<uint32_t>(state.serverOptions.flags), 0xff0001ffu);
    EXPECT_TRUE(state.serverOptions.reuse());
    applyOptionLine(state, "reuse 0");
    EXPECT_EQ(static_cast<uint32_t>(state.serverOptions.flags), 0xff0000ffu);
}

TEST(ApplyOptionLine, ARefusedValueChangesNothing) {
    for (const char* line : {"reduction 3", "trace 4", "zoneFormat 2", "reuse yes", "order x",
                             "normalise", "trace "}) {
        ServerState state;
        // A checker is cached before the line is applied, so that a refusal which drops it too
        // early is noticed.
        state.cachedChecker = makeChecker(state);
        EXPECT_NE(refusal([&] { applyOptionLine(state, line); }), "accepted") << line;
        EXPECT_EQ(state.serverOptions, CheckerOptions{}) << line;
        EXPECT_EQ(state.zoneFormat, 1);
        EXPECT_FALSE(state.normalise);
        EXPECT_TRUE(state.cachedChecker) << line;
    }
}

// A NUL byte or another control character that is no white space, in the
// name or in the value, makes the line malformed; nothing is set or skipped.
TEST(ApplyOptionLine, ControlCharactersAreASyntaxError) {
    using namespace std::string_literals;
    // The s suffix builds each string with its full length; from a plain literal the text would
    // end at the first NUL and the case would be lost.
    for (const std::string& line : {"trace 2\0"s, "tra\0ce 2"s, "speed\0 3"s, "\0"s, "reuse T\x01"s,
                                    "order \x1b[1"s, "trace 1\x7f"s}) {
        ServerState state;
        EXPECT_EQ(refusal([&] { applyOptionLine(state, line); }), "Syntax error") << line;
        EXPECT_EQ(state.serverOptions, CheckerOptions{}) << line;
    }
}

// Two lines per option are needed because the first may move away from the default and the second
// may return to it; either change must invalidate the checker. The pair is split at the bar.
TEST(ApplyOptionLine, AChangedValueDropsTheCachedChecker) {
    // Each line changes the value the line before it stored.
    for (const char* pair :
         {"order 1|order 2", "reduction 0|reduction 2", "representation 0|representation 3",
          "reuse T|reuse F", "trace 2|trace 3", "normalise 1|normalise 0",
          "zoneFormat 0|zoneFormat 1", "storeFlag T|storeFlag F"}) {
        const std::string lines(pair);
        const std::string first = lines.substr(0, lines.find('|'));
        const std::string second = lines.substr(lines.find('|') + 1);
        ServerState state;
        for (const std::string& line : {first, second}) {
            // The local reference keeps the checker alive after the state lets go of it, so its
            // count can still be read.
            base::Ref<ModelChecker> held = makeChecker(state);
            state.cachedChecker = held;
            applyOptionLine(state, line);
            EXPECT_FALSE(state.cachedChecker) << line;
            // A count of 1 is the local reference alone: the state has really released its own.
            EXPECT_EQ(held->getReferenceCount(), 1) << line;
        }
    }
}

// These lines store what a default state already holds. "order 5" belongs here because it falls
// back to 0, the default order, so the comparison must be made on the stored value and not on the
// number in the line.
TEST(ApplyOptionLine, AnEqualValueKeepsTheCachedChecker) {
    for (const char* line : {"order 0", "order 5", "reduction 1", "representation 1", "reuse F",
                             "trace 0", "normalise 0", "zoneFormat 1", "storeFlag F", "speed 1"}) {
        ServerState state;
        ModelChecker* checker = makeChecker(state);
        state.cachedChecker = checker;
        applyOptionLine(state, line);
        EXPECT_EQ(state.cachedChecker.get(), checker) << line;
    }
}

// The first "trace 2" changes the value and drops the checker. The second finds 2 already stored,
// so the checker built in between, which has trace 2 in its options, must survive.
TEST(ApplyOptionLine, SettingTraceTwiceKeepsTheSecondChecker) {
    ServerState state;
    state.cachedChecker = makeChecker(state);
    applyOptionLine(state, "trace 2");
    EXPECT_FALSE(state.cachedChecker);
    ModelChecker* rebuilt = makeChecker(state);
    state.cachedChecker = rebuilt;
    applyOptionLine(state, "trace 2");
    EXPECT_EQ(state.cachedChecker.get(), rebuilt);
    EXPECT_EQ(rebuilt->getOptions().trace, 2);
}

// Returns what the code under test left unread. The buffer iterator takes characters as they are,
// so line ends and blanks stay in the result.
std::string rest(std::istream& in) {
    in.clear();
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SetOptions, AppliesLinesUpToTheDotLine) {
    ServerState state;
    std::istringstream in("trace 1\nreduction 0\n.\nversion\n");
    std::ostringstream out;
    setOptions(state, in, out);
    EXPECT_EQ(out.str(), "ok\n.\n");
    EXPECT_EQ(state.serverOptions.trace, 1);
    EXPECT_EQ(state.serverOptions.reduction, 0);
    // The dot line is consumed and nothing after it, so the next command is still there to be
    // read.
    EXPECT_EQ(rest(in), "version\n");
}

TEST(SetOptions, ARefusedLineKeepsEarlierLinesAndDropsTheRestOfTheBlock) {
    ServerState state;
    std::istringstream in("trace 2\ntrace 9\nreduction 0\n.\nversion\n");
    std::ostringstream out;
    EXPECT_EQ(refusal([&] { setOptions(state, in, out); }), "Invalid setting for trace option");
    // No "ok" may be written before the whole block is accepted, or the client would see a success
    // followed by an error.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(state.serverOptions.trace, 2);
    // "reduction 0" comes after the refused line, so it is read up to the dot but not applied, and
    // reduction keeps its default of 1.
    EXPECT_EQ(state.serverOptions.reduction, 1);
    EXPECT_EQ(rest(in), "version\n");
}

TEST(GetOptionsInfo, DescribesFiveOptions) {
    const std::string_view description = optionsDescription();
    // The description must fit on one line, because the protocol is read line by line.
    EXPECT_EQ(description.find('\n'), std::string_view::npos);
    for (const char* name : {"'order'", "'reduction'", "'representation'", "'trace'", "'reuse'"})
        EXPECT_NE(description.find(name), std::string_view::npos) << name;
    // These names are searched without quotes, so even a passing mention in the description fails.
    for (const char* name : {"zoneFormat", "normalise", "storeFlag"})
        EXPECT_EQ(description.find(name), std::string_view::npos) << name;
}

}  // namespace
