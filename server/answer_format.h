#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The framing of the server's answers.

// Writes a text with every "." doubled, followed directly by a single "." and
// a newline. The terminating "." is on a line of its own only when the text
// ends with a newline; the empty text becomes the line ".".
void writeDotStuffed(std::ostream& out, std::string_view text);

// Writes every name followed by one blank, then "." and a newline.
void writeNameLine(std::ostream& out, const std::vector<std::string_view>& names);

// Writes the answer to a refused request: "error", the message, ".". The
// message is not dot-stuffed; a newline in it becomes a blank so the answer
// keeps its three lines.
void writeErrorAnswer(std::ostream& out, std::string_view message);

// Writes a message on the current line, each newline replaced by a blank.
void writeOneLine(std::ostream& out, std::string_view message);

// A buffer in which a command makes its whole answer before it writes any
// of it: memory that runs out while the answer is made is then answered
// alone, never after the start of an answer. The buffer raises what its
// storage raises instead of keeping a cut answer.
std::ostringstream wholeAnswer();
