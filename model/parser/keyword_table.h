#pragma once

#include <cstddef>

namespace QAMO {

/// Syntax masks of keywords and the syntax modes the scanner runs in.  A keyword is
/// active when its mask and the mode share a bit.
constexpr int SYNTAX_OLD = 1;
constexpr int SYNTAX_NEW = 2;
constexpr int SYNTAX_PROPERTY = 4;
/// The two model modes also carry bit 8, which no keyword has.
constexpr int MODE_OLD_SYNTAX = 9;
constexpr int MODE_NEW_SYNTAX = 10;
constexpr int MODE_PROPERTY = 4;

/// One keyword of the model and query language: its word, the parser token it is
/// scanned as, and the vocabularies it belongs to.
struct Keyword {
    const char* name;
    int token;
    int syntax;
};

/// The keyword whose word is exactly the `length` characters at `text`, or null.
const Keyword* lookupKeyword(const char* text, size_t length);

/// True when the NUL-terminated `text` is a keyword whose mask shares a bit with `mask`.
/// The XML reader refuses names for which `isKeyword(name, 5)` holds.
bool isKeyword(const char* text, int mask);

}  // namespace QAMO
