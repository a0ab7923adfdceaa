// The example session of the README, replayed on the built server: the
// example model must still load, its queries must still be answered, and the
// README must show the answer the server gives.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

std::string sourceFile(const std::string& path) {
    std::ifstream file(std::string(TESSEL_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string withoutTrailingBlanks(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The answer the README shows: the indented lines from the greeting on, each
// cut before the column of the notes.
std::vector<std::string> readmeAnswer() {
    constexpr std::size_t kIndent = 4;
    constexpr std::size_t kNotes = 24;
    const std::vector<std::string> readme = splitLines(sourceFile("README.md"));
    std::vector<std::string> answer;
    bool inAnswer = false;
    for (const std::string& line : readme) {
        inAnswer = inAnswer || line.rfind("    ok                  the greeting", 0) == 0;
        if (!inAnswer) continue;
        if (line.rfind("    ", 0) != 0) break;
        answer.push_back(withoutTrailingBlanks(line.substr(kIndent, kNotes - kIndent)));
    }
    return answer;
}

TEST(ExampleSession, IsAnsweredAsTheReadmeShows) {
    const std::string session = sourceFile("examples/fischer.session");
    // The model the session sends is the example model itself.
    const std::string command = "newXMLSystem2\n";
    const std::size_t at = session.find(command);
    ASSERT_NE(at, std::string::npos);
    const std::size_t start = at + command.size();
    EXPECT_EQ(session.substr(start, session.find("\n.\n", start) + 1 - start),
              sourceFile("examples/fischer.xml"));

    const ServerRun run = runServer(TESSEL_SERVER_PATH, session);
    // The greeting; the options; the model with its variable, clocks and
    // processes; the first query, which holds; the second, which fails with
    // the path idle, req, wait, cs of P1.
    EXPECT_EQ(run.output,
              lines("ok|.|ok|.|"
                    "ok|.|1|id .|t(0) P1.x P2.x .|P1|P|pid|1.|.|P2|P|pid|2.|.|.|"
                    "ok|T|-1 0 |"
                    "ok|F|3 0|"
                    "0|0|.|0|1|0|.|1|2|0|.|2|1|0|.|.|0|.|"
                    "1|0 1|.|"
                    "1|0|.|0|1|0|.|1|0|4|.|1|2|0|.|.|0|.|"
                    "1|0 2|.|"
                    "2|0|.|0|1|0|.|1|2|0|.|.|1|.|"
                    "1|0 4|.|"
                    "3|0|.|0|1|-3|.|1|2|0|.|.|1|.|"
                    ".|"));
    EXPECT_EQ(run.status, 0);

    std::vector<std::string> answer;
    for (const std::string& line : splitLines(run.output)) {
        answer.push_back(withoutTrailingBlanks(line));
    }
    EXPECT_EQ(readmeAnswer(), answer);
}

}  // namespace
