#include "server/client_input.h"

#include <cstdio>
#include <new>

namespace {

int readByte(std::istream& in) {
    if (inputEnded(in)) return EOF;
    std::streambuf* buffer = in.rdbuf();
    const int c = buffer != nullptr ? buffer->sbumpc() : EOF;
    if (c == EOF) in.setstate(std::ios::eofbit);
    return c;
}

}  // namespace

bool inputEnded(const std::istream& in) {
    return in.eof() || in.bad();
}

int readInputChar(std::istream& in) {
    int c;
    do {
        c = readByte(in);
    } while (c == '\r');
    return c;
}

namespace {

template <int (*next)(std::istream&)>
LineLength readLineWith(std::istream& in, std::size_t limit, std::string& line) {
    line.clear();
    LineLength length = LineLength::Fits;
    for (int c = next(in); c != EOF && c != '\n'; c = next(in)) {
        if (line.size() < limit) {
            line.push_back(static_cast<char>(c));
        } else {
            length = LineLength::TooLong;
        }
    }
    return length;
}

}  // namespace

LineLength readLine(std::istream& in, std::size_t limit, std::string& line) {
    return readLineWith<readByte>(in, limit, line);
}

LineLength readLineWithoutCarriageReturns(std::istream& in, std::size_t limit, std::string& line) {
    return readLineWith<readInputChar>(in, limit, line);
}

namespace {

// Reads a block as readBlock describes, handing `keep` each character of its
// text.
template <typename Keep>
bool readBlockWith(std::istream& in, Keep keep) {
    // A window of three characters slides over the input until it holds
    // newline, ".", newline.
    char window[3];
    int c = readInputChar(in);
    window[0] = static_cast<char>(c);
    c = readInputChar(in);
    window[1] = static_cast<char>(c);
    for (;;) {
        c = readInputChar(in);
        if (c == EOF) return false;
        window[2] = static_cast<char>(c);
        if (window[0] == '\n' && window[1] == '.' && window[2] == '\n') {
            keep('\n');
            return true;
        }
        keep(window[0]);
        window[0] = window[1];
        window[1] = window[2];
    }
}

}  // namespace

bool readBlock(std::istream& in, std::string& text) {
    // Memory that runs out while the block is kept does not stop the
    // reading: the rest of the block is the client's data, never commands,
    // so it is read to its "." line before the failure is raised.
    bool kept = true;
    auto keep = [&text, &kept](char c) {
        if (!kept) return;
        try {
            text.push_back(c);
        } catch (const std::bad_alloc&) {
            kept = false;
        }
    };
    if (!readBlockWith(in, keep)) return false;
    if (!kept) throw std::bad_alloc();
    return true;
}

void skipBlock(std::istream& in) {
    readBlockWith(in, [](char) {});
}

void discardBlockRest(std::istream& in) {
    for (;;) {
        std::size_t length = 0;
        bool dot = false;
        int c;
        while ((c = readInputChar(in)) != EOF && c != '\n') {
            dot = length == 0 && c == '.';
            ++length;
        }
        if (dot || c == EOF) return;
    }
}

bool holdsStrayControl(std::string_view line) {
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        const bool blank =
            c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if ((byte < 0x20 || byte == 0x7f) && !blank) return true;
    }
    return false;
}

bool isBlockEndLine(std::string_view line) {
    bool dot = false;
    for (char c : line) {
        if (c == '\r') continue;
        if (c != '.' || dot) return false;
        dot = true;
    }
    return dot;
}
