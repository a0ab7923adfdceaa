#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace QAMO {

class ParserBuilder;

/// The sub-languages a text can be parsed as.  Each selects the start token that the
/// scanner returns before any text, and so the start rule of the grammar.
enum ParsePart : int32_t {
    PART_MODEL = 0,          ///< a whole model, ending with the system line
    PART_DECLARATION = 1,    ///< global or template declarations
    PART_LOCAL_DECL = 2,     ///< template-local declarations
    PART_INSTANTIATION = 3,  ///< instantiations
    PART_SYSTEM = 4,         ///< declarations and the system line
    PART_PARAMETERS = 5,     ///< template parameters
    PART_INVARIANT = 6,      ///< a location invariant, left on the expression stack
    PART_SELECT = 7,         ///< an edge's select list
    PART_GUARD = 8,          ///< an edge's guard, handed over by procGuard
    PART_SYNC = 9,           ///< an edge's synchronisation
    PART_ASSIGNMENT = 10,    ///< an edge's update, handed over by procUpdate
    PART_EXPRESSION = 11,    ///< one expression, left on the expression stack
    PART_PROPERTY = 12,      ///< a list of properties, one per line
};

// Every entry point returns 0 when the text was accepted, possibly after syntax errors
// that were reported to the builder and skipped, and -1 when the parser gave up (a
// syntax error it could not recover from, or nesting beyond its stack).  Exceptions that
// the grammar does not handle (a builder's NotSupportedException, the scanner's fatal
// TypeException) leave the entry point; the scanner's buffer and the parser's builder
// are released on every exit, and constructs left open are abandoned (see
// ParserBuilder::abandon).  One parse runs at a time: no builder operation may start
// another.

/// Parses `text` as the sub-language `part` in the new or old syntax; `path` names the
/// text in the position table.  A part outside 0 to 12 fails at the first token.
int parseText(const char* text, ParserBuilder* builder, bool newSyntax, int32_t part,
              const std::string& path);

/// Parses a whole model given as text.
int parseModelText(const char* text, ParserBuilder* builder, bool newSyntax);

/// Parses a whole model read from `stream`.
int parseModelStream(FILE* stream, ParserBuilder* builder, bool newSyntax);

/// Parses a list of properties given as text, in the property language.
int parsePropertyString(const char* text, ParserBuilder* builder);

/// Parses a list of properties read from `stream`.
int parsePropertyStream(FILE* stream, ParserBuilder* builder);

}  // namespace QAMO
