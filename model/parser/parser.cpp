/*
 * Turns a text or stream into calls on a ParserBuilder by running the grammar over it once. Each
 * entry point creates a scan buffer, picks a keyword mode and a start token, and passes them to
 * parseBuffer, where a ParseSession owns the buffer and the scanner's global state until the parse
 * ends. The start token reaches the grammar ahead of the text and so selects the rule to parse.
 * Because that state is shared, a session must be finished before the next begins.
 */
#include "model/parser/parser.h"

#include "model/parser/grammar.hpp"
#include "model/parser/grammar_driver.h"
#include "model/parser/keyword_table.h"
#include "model/parser/scanner.h"
#include "model/parser/text_positions.h"

namespace QAMO {

namespace {

// The system, select, sync, expression and property parts have one token for both syntaxes; for
// them newSyntax changes only the keyword mode.
int startToken(int32_t part, bool newSyntax) {
    switch (part) {
        case PART_MODEL:
            return newSyntax ? T_NEW : T_OLD;
        case PART_DECLARATION:
            return newSyntax ? T_NEW_DECLARATION : T_OLD_DECLARATION;
        case PART_LOCAL_DECL:
            return newSyntax ? T_NEW_LOCAL_DECL : T_OLD_LOCAL_DECL;
        case PART_INSTANTIATION:
            return newSyntax ? T_NEW_INST : T_OLD_INST;
        case PART_SYSTEM:
            return T_NEW_SYSTEM;
        case PART_PARAMETERS:
            return newSyntax ? T_NEW_PARAMETERS : T_OLD_PARAMETERS;
        case PART_INVARIANT:
            return newSyntax ? T_NEW_INVARIANT : T_OLD_INVARIANT;
        case PART_SELECT:
            return T_NEW_SELECT;
        case PART_GUARD:
            return newSyntax ? T_NEW_GUARD : T_OLD_GUARD;
        case PART_SYNC:
            return T_NEW_SYNC;
        case PART_ASSIGNMENT:
            return newSyntax ? T_NEW_ASSIGN : T_OLD_ASSIGN;
        case PART_EXPRESSION:
            return T_EXPRESSION;
        case PART_PROPERTY:
            return T_PROPERTY;
        default:
            return 0;  // no start token: the parse fails at the text's first token
    }
}

// One parse over a buffer of its own.  Whatever way the parse ends, the buffer is
// deleted, the builder is forgotten and the builder learns of every construct the parse
// left open, so the next parse starts from a clean scanner and the builder's scopes are
// as deep as they were before.
class ParseSession {
  public:
    ParseSession(detail::ScanBuffer buffer, ParserBuilder* builder, int syntaxMode, int startToken)
        : buffer(buffer), builder(builder) {
        detail::startScanner(builder, syntaxMode, startToken);
    }

    // A copy would delete the same buffer twice.
    ParseSession(const ParseSession&) = delete;
    ParseSession& operator=(const ParseSession&) = delete;

    // Positions are reset before the first token is read, so reported ranges belong to this path.
    // Both ways of giving up, 1 for a syntax error and 2 for an exhausted stack, become -1.
    int run(const std::string& path) {
        resetPosition(builder, path);
        return detail::parseTokens() == 0 ? 0 : -1;
    }

    // Runs on a normal return and during unwinding. Open constructs are abandoned first, because
    // stopScanner makes the scanner forget the builder, and the buffer is deleted before the
    // scanner's remaining memory is released.
    ~ParseSession() {
        detail::abandonOpenConstructs();
        detail::stopScanner();
        detail::deleteScanBuffer(buffer);
        detail::releaseScannerMemory();
    }

  private:
    detail::ScanBuffer buffer;
    ParserBuilder* builder;
};

int parseBuffer(detail::ScanBuffer buffer, ParserBuilder* builder, int syntaxMode, int startToken,
                const std::string& path) {
    ParseSession session(buffer, builder, syntaxMode, startToken);
    return session.run(path);
}

}  // namespace

int parseText(const char* text, ParserBuilder* builder, bool newSyntax, int32_t part,
              const std::string& path) {
    // The syntax mode stays a model mode even for PART_PROPERTY, so "deadlock", whose mask is 4,
    // is no active keyword here: 4 & 10 is 0.
    return parseBuffer(detail::scanString(text), builder,
                       newSyntax ? MODE_NEW_SYNTAX : MODE_OLD_SYNTAX, startToken(part, newSyntax),
                       path);
}

int parseModelText(const char* text, ParserBuilder* builder, bool newSyntax) {
    return parseText(text, builder, newSyntax, PART_MODEL, "");
}

int parseModelStream(FILE* stream, ParserBuilder* builder, bool newSyntax) {
    return parseBuffer(detail::scanStream(stream), builder,
                       newSyntax ? MODE_NEW_SYNTAX : MODE_OLD_SYNTAX,
                       startToken(PART_MODEL, newSyntax), "");
}

// Unlike parseText with PART_PROPERTY, this scans with the property vocabulary: "deadlock" is
// active, while "while", with mask 2, is not.
int parsePropertyString(const char* text, ParserBuilder* builder) {
    return parseBuffer(detail::scanString(text), builder, MODE_PROPERTY, T_PROPERTY, "");
}

int parsePropertyStream(FILE* stream, ParserBuilder* builder) {
    return parseBuffer(detail::scanStream(stream), builder, MODE_PROPERTY, T_PROPERTY, "");
}

}  // namespace QAMO
