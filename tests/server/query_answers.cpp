/*
 * Recognises answers by their shape, sliding over the output one line at a time and ignoring lines
 * that fit neither form.
 */
#include "tests/server/query_answers.h"

#include <sstream>
#include <string_view>

std::vector<QueryAnswer> queryAnswers(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<QueryAnswer> answers;
    // An answer needs two lines after its first. Adding 2 to i, not subtracting it from the size,
    // avoids wrapping for short outputs.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::string& next = lines[i + 1];
        if (lines[i] == "ok" && next.size() == 1 &&
            std::string_view("TFME").find(next[0]) != std::string_view::npos) {
            answers.push_back({next[0], lines[i + 2] != "-1 0 ", {}});
        } else if (lines[i] == "error") {
            answers.push_back({'?', false, next});
        }
    }
    return answers;
}
