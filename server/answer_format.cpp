/*
 * Frames text answers, closed by a dot and a newline, and supplies the buffer to compose them in.
 */
#include "server/answer_format.h"

void writeDotStuffed(std::ostream& out, std::string_view text) {
    std::size_t from = 0;
    // For "a.b" the loop writes "a." and a second dot, then the tail adds "b": "a..b" before the
    // closing dot.
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos;
         dot = text.find('.', from)) {
        out.write(text.data() + from, static_cast<std::streamsize>(dot + 1 - from));
        out.put('.');
        from = dot + 1;
    }
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    out << ".\n";
}

void writeNameLine(std::ostream& out, const std::vector<std::string_view>& names) {
    for (std::string_view name : names) out << name << ' ';
    out << ".\n";
}

void writeOneLine(std::ostream& out, std::string_view message) {
    for (char c : message) out.put(c == '\n' ? ' ' : c);
}

void writeErrorAnswer(std::ostream& out, std::string_view message) {
    out << "error\n";
    writeOneLine(out, message);
    out << "\n.\n";
}

std::ostringstream wholeAnswer() {
    std::ostringstream answer;
    // A stream otherwise swallows its buffer's exception and only sets badbit; this mask lets it
    // reach the writer.
    answer.exceptions(std::ios::badbit);
    return answer;
}
