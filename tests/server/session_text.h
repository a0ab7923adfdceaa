#pragma once

#include <string>

// Expected answers in the session tests are written on one line with "|"
// for each line end; this gives the bytes the server writes.
inline std::string lines(std::string text) {
    for (char& c : text) {
        if (c == '|') c = '\n';
    }
    return text;
}

// The server's answer to a request it refuses.
inline std::string errorAnswer(const std::string& message) {
    return "error\n" + message + "\n.\n";
}

// Text placed inside an XML element.
inline std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

// E<> with `count` disjuncts (cnt == k % 7 && P1.x - P1.y > k): a
// conjunction, a disjunction and a clock comparison each, over a model
// whose process P1 has clocks x and y and a counter cnt.
inline std::string disjunctionOfDifferences(int count) {
    std::string text = "E<> ";
    for (int k = 0; k < count; ++k) {
        if (k > 0) text += " || ";
        text += "(cnt == " + std::to_string(k % 7) + " && P1.x - P1.y > " + std::to_string(k) +
                ")";
    }
    return text;
}
