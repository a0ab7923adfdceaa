// Drives the built tessel-server over its standard input and output and
// compares every byte it writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/build_settings.h"
#include "tests/server/server_process.h"

namespace {

using namespace std::string_literals;

const char* const kServer = TESSEL_SERVER_PATH;

// The same bytes as kOk, but sent unasked at the start, so each expected output begins with it.
const std::string kGreeting = "ok\n.\n";
const std::string kOk = "ok\n.\n";

// The message goes in as it is, without doubling dots, so it suits only messages that contain
// none.
std::string errorAnswer(const std::string& message) {
    return "error\n" + message + "\n.\n";
}

// Doubles each dot inside a text, so that a single one can mark the end of an answer: "1.2"
// becomes "1..2". The search goes on two places further, behind both dots; one place further it
// would find the pushed-back dot again and never end.
std::string doubledDots(std::string text) {
    for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 2))
        text.insert(dot, 1, '.');
    return text;
}

// Every dot of the version text doubled, then the terminating dot.
const std::string kVersionAnswer = "ok\nTESSEL version " + doubledDots(TESSEL_VERSION) + ", " +
                                   doubledDots(TESSEL_RELEASE_MONTH) + " " +
                                   doubledDots(TESSEL_RELEASE_YEAR) + " -- server...\n";

// The 1..0 is 1.0 with its dot doubled. The single dot after </server> ends the answer and stands
// on the same line because the text before it has no newline.
const std::string kOptionsInfoAnswer =
    "ok\n"
    "<?xml version='1..0' encoding='UTF-8'?><server>"
    "<option name='order' type='choice' default='0' display='Search Order'>"
    "<choice name='0' display='Breadth First'/><choice name='1' display='Depth First'/>"
    "<choice name='2' display='Random Depth First'/></option>"
    "<option name='reduction' type='choice' default='1' display='State Space Reduction'>"
    "<choice name='0' display='None'/><choice name='1' display='Conservative'/>"
    "<choice name='2' display='Aggressive'/></option>"
    "<option name='representation' type='choice' default='0' "
    "display='State Space Representation'>"
    "<choice name='0' display='DBM'/><choice name='1' display='Compact Data Structure'/>"
    "<choice name='2' display='Under Approximation'/>"
    "<choice name='3' display='Over Approximation'/></option>"
    "<option name='trace' type='choice' default='0' display='Diagnostic Trace'>"
    "<choice name='0' display='None'/><choice name='1' display='Some'/>"
    "<choice name='2' display='Shortest'/><choice name='3' display='Fastest'/></option>"
    "<option name='reuse' type='boolean' default='1' display='Reuse'/>"
    "</server>.\n";

// One complete run: the whole input is sent, the input is closed, and everything written up to the
// server's end is compared.
struct Exchange {
    const char* name;
    std::string input;
    std::string output;  // after the greeting
    // As ServerProcess::wait gives it, so a server ended by signal 11 would show 139 and not pass
    // for a normal exit.
    int status;
};

// GoogleTest finds this by argument-dependent lookup and shows the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Exchange& exchange, std::ostream* out) {
    *out << exchange.name;
}

class ServerProtocol : public testing::TestWithParam<Exchange> {};

TEST_P(ServerProtocol, AnswersByteForByte) {
    const Exchange& exchange = GetParam();
    // runServer writes from a second thread while it reads, so a long input and a long output
    // cannot block each other.
    const ServerRun run = runServer(kServer, exchange.input);
    EXPECT_EQ(run.output, kGreeting + exchange.output);
    EXPECT_EQ(run.status, exchange.status);
}

// A refused option line inside a block, followed by more lines of the block
// and a command after it: the error comes once, the rest of the block is
// dropped and the command after the block is answered.
Exchange refusedOption(const char* name, const std::string& line, const std::string& message) {
    // The version inside the block is a probe: a server that left the block at the refused line
    // would run it as a command and answer version twice. Only the one after the dot line may be
    // answered. The line is a std::string because some cases carry a NUL byte.
    return {name, "setOptions\ntrace 2\n" + line + "\nreuse 1\nversion\n.\nversion\n",
            errorAnswer(message) + kVersionAnswer, 0};
}

// 1048576 characters without a newline, of which the expected error shows only the first 18.
const std::string kLongLine(1 << 20, 'v');

// Inputs and expected texts with a NUL byte need the s suffix; as plain literals they would be cut
// at the first NUL when turned into a std::string.
std::vector<Exchange> exchanges() {
    // A command line counts up to 18 characters: "abcdefghijklmnopqr" is shown whole, and the
    // "quit" behind it in the next case is dropped, not run. In option blocks the form of a line
    // is checked before its name, so "speed 9" is skipped but "speed" alone is a syntax error. The
    // value 4294967297 is 2^32 + 1 and would become a valid 1 if cut to 32 bits. A dot line with a
    // carriage return is refused, yet the version after it is still answered.
    return {
        // Command loop.
        {"NoInput", "", "", 0},
        {"Version", "version\n", kVersionAnswer, 0},
        {"LastLineWithoutNewline", "version", kVersionAnswer, 0},
        {"QuitEndsAtOnce", "version\nquit\nversion\n", kVersionAnswer, 0},
        {"QuitWithoutNewline", "quit", "", 0},
        {"EmptyLinesAreSilent", "\n\n\nversion\n\n\n", kVersionAnswer, 0},
        {"CapitalLetter", "Version\n", errorAnswer("Version: Unknown command"), 0},
        {"TrailingBlank", "quit \nversion\n",
         errorAnswer("quit : Unknown command") + kVersionAnswer, 0},
        {"CarriageReturn", "version\r\nquit\r\n",
         errorAnswer("version\r: Unknown command") + errorAnswer("quit\r: Unknown command"), 0},
        {"LineOfTheLimit", "abcdefghijklmnopqr\nversion\n",
         errorAnswer("abcdefghijklmnopqr: Unknown command") + kVersionAnswer, 0},
        {"OverlongLineIsReadToItsEnd", "abcdefghijklmnopqrquit\nversion\n",
         errorAnswer("abcdefghijklmnopqr: Unknown command") + kVersionAnswer, 0},
        {"VeryLongLine", kLongLine + "\nversion\n",
         errorAnswer(std::string(18, 'v') + ": Unknown command") + kVersionAnswer, 0},
        {"OverlongLastLine", std::string(40, 'x'),
         errorAnswer(std::string(18, 'x') + ": Unknown command"), 0},
        {"GetOptionsInfo", "getOptionsInfo\n", kOptionsInfoAnswer, 0},
        // A NUL byte is shown as a blank, never the end of the line.
        {"NulInACommand", "vers\0ion\nversion\0\nversion\n"s,
         errorAnswer("vers ion: Unknown command") + errorAnswer("version : Unknown command") +
             kVersionAnswer,
         0},
        {"ControlCharacterInACommand", "version\x01\nversion\n",
         errorAnswer("version\x01: Unknown command") + kVersionAnswer, 0},

        // Option blocks.
        {"EmptyOptionBlock", "setOptions\n.\nversion\n", kOk + kVersionAnswer, 0},
        {"EveryOption",
         "setOptions\norder 1\nreduction 2\nrepresentation 99\nreuse T\ntrace 3\n"
         "normalise 1\nzoneFormat 0\nstoreFlag F\n.\n",
         kOk, 0},
        {"EveryAcceptedValue",
         "setOptions\norder 0\norder 2\norder 7\nreduction 0\nreduction 1\n"
         "representation 0\nrepresentation -5\nreuse 0\nreuse F\nreuse 1\nreuse True\n"
         "trace 0\ntrace 1\ntrace 2\ntrace 2abc\ntrace  1\nnormalise T\nnormalise 0\n"
         "normalise F\nzoneFormat 1\nstoreFlag T\nstoreFlag 1\nstoreFlag 0\n.\n",
         kOk, 0},
        {"UnknownOptionIsSkipped", "setOptions\nspeed 9\nORDER x\n.\n", kOk, 0},
        {"CarriageReturnsInValues", "setOptions\ntrace 2\r\nreuse T\r\n.\n", kOk, 0},
        {"DotWithCarriageReturnIsRefused", "setOptions\ntrace 2\n.\r\nversion\n",
         errorAnswer("Syntax error") + kVersionAnswer, 0},
        {"OptionBlockCutByEndOfInput", "setOptions\ntrace 2\n", errorAnswer("Syntax error"), 0},
        {"RefusedLineWithoutDotLine", "setOptions\ntrace 9\nversion\nquit\n",
         errorAnswer("Invalid setting for trace option"), 0},
        refusedOption("EmptyLine", "", "Syntax error"),
        refusedOption("NameWithoutValue", "trace", "Syntax error"),
        refusedOption("NameWithBlanksOnly", "trace   ", "Syntax error"),
        refusedOption("UnknownNameWithoutValue", "speed", "Syntax error"),
        refusedOption("OverlongOptionLine", "trace 2" + std::string(100, ' '), "Syntax error"),
        refusedOption("OrderNotANumber", "order x", "Bad integer value"),
        refusedOption("ReductionNotANumber", "reduction -", "Bad integer value"),
        refusedOption("RepresentationNotANumber", "representation x1", "Bad integer value"),
        refusedOption("TraceNotANumber", "trace two", "Bad integer value"),
        refusedOption("ZoneFormatNotANumber", "zoneFormat +", "Bad integer value"),
        refusedOption("NumberOutOfRange", "representation 4294967297", "Bad integer value"),
        refusedOption("ReductionTooLarge", "reduction 3", "Invalid reduction"),
        refusedOption("ReductionNegative", "reduction -1", "Invalid reduction"),
        refusedOption("TraceTooLarge", "trace 9", "Invalid setting for trace option"),
        refusedOption("TraceNegative", "trace -1", "Invalid setting for trace option"),
        refusedOption("ZoneFormatTwo", "zoneFormat 2", "Invalid zone format"),
        refusedOption("ReuseLowerCase", "reuse true", "Protocol violation: T, F, 0 or 1 expected"),
        refusedOption("NormaliseTwo", "normalise 2", "Protocol violation: T, F, 0 or 1 expected"),
        refusedOption("StoreFlagYes", "storeFlag yes", "Protocol violation: T, F, 0 or 1 expected"),
        // A control character is no part of a line: neither the text after a
        // NUL nor an unknown name with one in it is passed over.
        refusedOption("NulAfterTheValue", "trace 1\0x"s, "Syntax error"),
        refusedOption("NulInAnUnknownName", "tra\0ce 1"s, "Syntax error"),
        refusedOption("ControlCharacterInTheValue", "reuse T\x02", "Syntax error"),
        {"WhiteSpaceInValues", "setOptions\ntrace \t\v\f2\r\n.\nversion\n", kOk + kVersionAnswer,
         0},
    };
}

// The rows are built by calling exchanges(), so a new case needs only a new row there.
INSTANTIATE_TEST_SUITE_P(Exchanges, ServerProtocol, testing::ValuesIn(exchanges()),
                         [](const testing::TestParamInfo<Exchange>& info) {
                             // The name becomes the last part of the test's name, so it must be
                             // unique among the rows and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(ServerGreeting, ComesBeforeAnyInput) {
    ServerProcess server(kServer);
    // Nothing has been written yet, so a server that waited for input or left the greeting in its
    // buffer would keep this read waiting until the hang limit ends it with an exception.
    EXPECT_EQ(server.read(kGreeting.size()), kGreeting);
    server.write("version\n");
    EXPECT_EQ(server.read(kVersionAnswer.size()), kVersionAnswer);
    server.closeInput();
    // With the input closed the server must end by itself and write nothing more; readAll returns
    // only at the end of its output.
    EXPECT_EQ(server.readAll(), "");
    EXPECT_EQ(server.wait(), 0);
}

TEST(ServerAnswers, AreFlushedBeforeTheNextCommandIsRead) {
    ServerProcess server(kServer);
    // Takes the greeting out of the pipe so that the next read starts at the first answer.
    server.read(kGreeting.size());
    server.write("nope\n");
    const std::string unknown = errorAnswer("nope: Unknown command");
    // The input stays open and silent here, so the answer can arrive only if the server flushes it
    // before it waits for the next line.
    EXPECT_EQ(server.read(unknown.size()), unknown);
    server.write("setOptions\ntrace 9\nmore\n");
    // The refused block is answered only once its "." line has come.
    server.write(".\ngetOptionsInfo\n");
    // Both answers are compared as one text, so a second error for the dropped line "more" would
    // shift the bytes and fail the test.
    const std::string expected =
        errorAnswer("Invalid setting for trace option") + kOptionsInfoAnswer;
    EXPECT_EQ(server.read(expected.size()), expected);
    server.write("quit\n");
    // The input is still open, so it is quit, not the end of the input, that makes the server
    // finish.
    EXPECT_EQ(server.readAll(), "");
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
