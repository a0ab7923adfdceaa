/*
 * Feeds short texts to the parser and compares what a RecordingBuilder received, its calls, token
 * ranges and line starts, with what the text should give. Tables of GrammarCase hold a text, the
 * part it is read as, the expected calls and, as a fourth field, false for the old syntax. Ranges
 * in the expected strings count from the start of the builder's first text, while lineStarts and
 * calls hold absolute positions. Those come from a count that runs on from one parse to the next,
 * so the position tests compare with a start read earlier or restart the count first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/parser/parser.h"
#include "model/parser/text_positions.h"
#include "parse_helpers.h"

namespace {

using QAMO::PART_DECLARATION;
using QAMO::PART_EXPRESSION;
using QAMO::PART_PROPERTY;
using QAMO::testing::GrammarCase;
using QAMO::testing::parseWith;
using QAMO::testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// Which words are keywords depends on the syntax and on the part being read. A keyword that
// belongs elsewhere reaches the builder as an identifier with an underscore in front, so
// "deadlock" in a model expression arrives as _deadlock, while in a property it becomes
// exprDeadlock().
TEST(Scanner, KeywordsOfAnotherVocabularyAreRenamedIdentifiers) {
    const GrammarCase cases[] = {
        // "select" and "while" are keywords of the new syntax only.
        {"select + while",
         PART_EXPRESSION,
         {"exprId(_select)", "exprId(_while)", "exprBinary(PLUS)"},
         false},
        // "deadlock" is a keyword of properties only.
        {"deadlock", PART_EXPRESSION, {"exprId(_deadlock)"}},
        {"deadlock", PART_EXPRESSION, {"exprId(_deadlock)"}, false},
        {"E<> deadlock", PART_PROPERTY, {"exprDeadlock()", "property(EF)"}},
        // Model keywords are plain names in a property.
        {"E<> process.clock",
         PART_PROPERTY,
         {"exprId(_process)", "exprDot(_clock)", "property(EF)"}},
        {"true and not false",
         PART_EXPRESSION,
         {"exprTrue()", "exprFalse()", "exprUnary(NOT)", "exprBinary(AND)"},
         false},
    };
    EXPECT_GRAMMAR_CASES(cases);

    // A property list given to parseText is read with the model's vocabulary.
    RecordingBuilder builder;
    // The part passed to parseText picks the grammar but not the vocabulary: the text is accepted
    // as a property, yet its last word arrives as a name, unlike the same text in the table above.
    EXPECT_EQ(0, QAMO::parseText("E<> deadlock", &builder, true, PART_PROPERTY, ""));
    EXPECT_EQ((Calls{"exprId(_deadlock)", "property(EF)"}), builder.texts());
}

// Both spellings must hand over the same calls, so a builder need not know which syntax was read.
// The 1 in typeInt(1) is the prefix for a constant, and the 1 in declVar(N,1) says that an
// initialiser came with it.
TEST(Scanner, ConstIsTheOldConstantKeywordInTheOldSyntax) {
    const GrammarCase cases[] = {
        {"const int N = 3;",
         PART_DECLARATION,
         {"typeInt(1)", "typeDuplicate()", "exprNar(3)", "declVar(N,1)", "typePop()"}},
        {"const N 3;",
         PART_DECLARATION,
         {"typeInt(1)", "typeDuplicate()", "exprNar(3)", "declVar(N,1)", "typePop()"},
         false},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(Scanner, TypeNamesComeFromTheBuilder) {
    RecordingBuilder builder;
    // Whether a word is a type name is asked of the builder through isType. RecordingBuilder
    // answers from typeNames, which declTypeDef extends, so T counts as a type name within the
    // same text, as soon as its typedef has been handed over.
    ASSERT_EQ(0, parseWith(builder, "typedef int[0,3] T; T a; int T;", PART_DECLARATION));
    EXPECT_EQ(
        (Calls{"exprNar(0)", "exprNar(3)", "typeBoundedInt(0)", "typeDuplicate()", "declTypeDef(T)",
               "typePop()", "typeName(0,T)", "typeDuplicate()", "declVar(a,0)", "typePop()",
               // A type name may be declared again as a name.
               "typeInt(0)", "typeDuplicate()", "declVar(T,0)", "typePop()"}),
        builder.texts());
}

TEST(Scanner, IdentifiersAndNumbers) {
    // Seventy characters are seven more than an identifier keeps, so the expected name is the
    // first 63.
    const std::string longName(70, 'n');
    const GrammarCase cases[] = {
        {longName, PART_EXPRESSION, {"exprId(" + longName.substr(0, 63) + ")"}},
        {"a#b$c", PART_EXPRESSION, {"exprId(a#b$c)"}},
        {"_x9", PART_EXPRESSION, {"exprId(_x9)"}},
        {"007", PART_EXPRESSION, {"exprNar(7)"}},
        {"2147483647", PART_EXPRESSION, {"exprNar(2147483647)"}},
        {"E[0]", PART_EXPRESSION, {"exprId(E)", "exprNar(0)", "exprArray()"}},
        // A renamed keyword is cut to 63 characters with its underscore.
        {"select", PART_EXPRESSION, {"exprId(_select)"}, false},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(Scanner, NumbersBeyondThirtyTwoBitsAreRefusedAtTheirToken) {
    // 2147483648 is one more than the largest int32_t, which the test above accepts. The long row
    // of digits checks that the limit also holds for a number far beyond it. The range covers the
    // whole number, 0-10 for the first text.
    for (const char* text : {"2147483648", "99999999999999999999999"}) {
        SCOPED_TRACE(text);
        RecordingBuilder builder;
        EXPECT_EQ(-1, parseWith(builder, text, PART_EXPRESSION));
        EXPECT_EQ(Calls{"syntax error, unexpected T_ERROR@0-" + std::to_string(strlen(text))},
                  builder.errors());
    }
    RecordingBuilder builder;
    // Inside a declaration the parser recovers: the refused number gives one error at 8-18, its
    // ten digits, the result is 0 and b is still declared. Its declVar is second from the end
    // because typePop follows it.
    EXPECT_EQ(0, parseWith(builder, "int a = 4294967296; int b;", PART_DECLARATION));
    EXPECT_EQ(Calls{"syntax error, unexpected T_ERROR@8-18"}, builder.errors());
    EXPECT_EQ("declVar(b,0)", builder.texts().at(builder.texts().size() - 2));
}

TEST(Scanner, UnknownSymbols) {
    struct Case {
        const char* text;
        bool newSyntax;
        Calls errors;
    };
    // One bad symbol gives two errors with the same range: the scanner's own message and then the
    // parser's for the T_ERROR token. In the last case the range is one byte long although the
    // letter takes two in UTF-8, since the parse gives up at the first.
    const Case cases[] = {
        {"#tau", true, {"Unknown symbol@0-1", "syntax error, unexpected T_ERROR@0-1"}},
        {"a=<b",
         true,
         {"Unknown symbol@1-3", "syntax error, unexpected T_ERROR, expecting $end@1-3"}},
        {"a=>b",
         true,
         {"Unknown symbol@1-3", "syntax error, unexpected T_ERROR, expecting $end@1-3"}},
        {"a\rb",
         true,
         {"Unknown symbol@1-2", "syntax error, unexpected T_ERROR, expecting $end@1-2"}},
        {"a \\ b",
         true,
         {"Unknown symbol@2-3", "syntax error, unexpected T_ERROR, expecting $end@2-3"}},
        {"a @",
         true,
         {"Unknown symbol@2-3", "syntax error, unexpected T_ERROR, expecting $end@2-3"}},
        {"a \xc3\xa9",
         true,
         {"Unknown symbol@2-3", "syntax error, unexpected T_ERROR, expecting $end@2-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        EXPECT_EQ(-1, parseWith(builder, c.text, PART_EXPRESSION, c.newSyntax));
        EXPECT_EQ(c.errors, builder.errors());
    }
    // In the old syntax the reversed comparisons are operators.
    const GrammarCase old[] = {
        {"a=<b", PART_EXPRESSION, {"exprId(a)", "exprId(b)", "exprBinary(LEQ)"}, false},
        {"x => 3", PART_EXPRESSION, {"exprId(x)", "exprNar(3)", "exprBinary(GEQ)"}, false},
    };
    EXPECT_GRAMMAR_CASES(old);
}

// Operators that begin alike must be split at the longest one: "-->" is not read as "--" and ">".
// The order of the calls also shows the grouping. In a<<=b>>=c the right assignment is handed over
// first, and in a|=b||c|d the single bar joins c and d before the double bar takes b.
TEST(Scanner, LongestMatchDecidesOperators) {
    const GrammarCase cases[] = {
        {"a-->b", PART_PROPERTY, {"exprId(a)", "exprId(b)", "property(LEADSTO)"}},
        {"a <? b >? c",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprBinary(MIN)", "exprId(c)", "exprBinary(MAX)"}},
        {"a<<=b>>=c",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprAssignment(ASSRSHIFT)",
          "exprAssignment(ASSLSHIFT)"}},
        {"a|=b||c|d",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprId(d)", "exprBinary(BIT_OR)",
          "exprBinary(OR)", "exprAssignment(ASSOR)"}},
        {"a := b", PART_EXPRESSION, {"exprId(a)", "exprId(b)", "exprAssignment(ASSIGN)"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(Scanner, CommentsAndLineContinuations) {
    const GrammarCase cases[] = {
        {"/* a // b */ c\n*/ d", PART_EXPRESSION, {"exprId(d)"}},
        {"// all of it\nx // and more", PART_EXPRESSION, {"exprId(x)"}},
        {"a /* x */ + /**/ b", PART_EXPRESSION, {"exprId(a)", "exprId(b)", "exprBinary(PLUS)"}},
        {"a + \\  \t\nb", PART_EXPRESSION, {"exprId(a)", "exprId(b)", "exprBinary(PLUS)"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(Scanner, UnclosedCommentEndsTheInput) {
    RecordingBuilder builder;
    EXPECT_EQ(-1, parseWith(builder, "x + /* open", PART_EXPRESSION));
    // The text has 11 characters, so both errors sit on the last one, 10-11. The parser reports
    // the end of input as well because the + still lacks its right operand.
    EXPECT_EQ((Calls{"Unclosed comment.@10-11", "syntax error, unexpected $end@10-11"}),
              builder.errors());

    // The next parse starts in normal text.
    RecordingBuilder next;
    // If the scanner stayed in its comment state, y would be swallowed here and no exprId would
    // arrive.
    EXPECT_EQ(0, parseWith(next, "y", PART_EXPRESSION));
    EXPECT_EQ(Calls{"exprId(y)"}, next.texts());
}

// A line end is a token in a property list, since it separates properties. The offsets follow from
// the text: a is at 4, the two line ends are at 5 and 6, and A[] starts at 7.
TEST(Scanner, LineEndsSeparatePropertiesAndStartLines) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "E<> a\n\nA[] b", PART_PROPERTY));
    EXPECT_EQ((Calls{"exprId(a)@4-5", "property(EF)@0-5", "exprId(b)@11-12", "property(AG)@7-12"}),
              builder.textsWithRanges());
    ASSERT_EQ(2u, builder.lineStarts.size());
    uint32_t start = builder.lineStarts[0].position;
    EXPECT_EQ("", builder.lineStarts[0].path);
    EXPECT_EQ(0u, builder.lineStarts[0].offset);
    EXPECT_EQ(1u, builder.lineStarts[0].line);
    // Both line ends are one token; the line after them is line 3.
    EXPECT_EQ(start + 7, builder.lineStarts[1].position);
    EXPECT_EQ(7u, builder.lineStarts[1].offset);
    EXPECT_EQ(3u, builder.lineStarts[1].line);
    EXPECT_EQ("", builder.lineStarts[1].path);

    // In a model text the same line ends are skipped.
    RecordingBuilder model;
    ASSERT_EQ(0, parseWith(model, "a\n\n+ b", PART_EXPRESSION));
    EXPECT_EQ(3u, model.lineStarts.back().line);
}

TEST(Scanner, CarriageReturnLineFeedPairsCountOneLineEach) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "a\r\n\r\n+b", PART_EXPRESSION));
    ASSERT_EQ(2u, builder.lineStarts.size());
    EXPECT_EQ(3u, builder.lineStarts[1].line);
    EXPECT_EQ(5u, builder.lineStarts[1].offset);
    EXPECT_EQ("exprId(b)@6-7", builder.textsWithRanges()[1]);
}

TEST(Scanner, EveryTextStartsOnePastThePrevious) {
    RecordingBuilder first;
    ASSERT_EQ(0, parseWith(first, "0123456789", PART_EXPRESSION));
    uint32_t p = first.lineStarts.front().position;

    RecordingBuilder second;
    ASSERT_EQ(0, QAMO::parseText("x", &second, true, PART_EXPRESSION, "/nta/second"));
    ASSERT_FALSE(second.lineStarts.empty());
    // The ten characters take positions p to p+9 and the first text ends at p+10, so the next one
    // starts at p+11. The gap keeps the end of one text distinct from the start of the next.
    EXPECT_EQ(p + 11, second.lineStarts.front().position);
    EXPECT_EQ(0u, second.lineStarts.front().offset);
    EXPECT_EQ(1u, second.lineStarts.front().line);
    EXPECT_EQ("/nta/second", second.lineStarts.front().path);
    // calls holds the absolute range; textsWithRanges would show 0-1 for the same call.
    EXPECT_EQ(QAMO::position_t(p + 11, p + 12), second.calls.front().range);
}

TEST(Scanner, PositionsRestartForANewDocument) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "a + b", PART_EXPRESSION));
    QAMO::restartPositions();
    RecordingBuilder fresh;
    QAMO::resetPosition(&fresh, "/nta/name");
    EXPECT_EQ(1u, fresh.lineStarts.front().position);
    // A stretch of text is reserved by hand here, without scanning. stepPosition returns the start
    // of the stretch, 1, and makes 1 to 5 the range of the error reported next; the following step
    // therefore returns 5.
    EXPECT_EQ(1u, QAMO::stepPosition(&fresh, 4));
    fresh.reportError("Missing system tag");
    EXPECT_EQ(QAMO::position_t(1, 5), fresh.calls.front().range);
    EXPECT_EQ(5u, QAMO::stepPosition(&fresh, 1));
}

TEST(Scanner, ARestoredCountGoesOnAboveTheTextsBeforeIt) {
    RecordingBuilder kept;
    ASSERT_EQ(0, parseWith(kept, "a + b", PART_EXPRESSION));
    // Must be read before restartPositions, which sets the count back.
    const uint32_t saved = QAMO::positionCount();
    QAMO::restartPositions();
    RecordingBuilder dropped;
    ASSERT_EQ(0, parseWith(dropped, "c", PART_EXPRESSION));
    // The text "c" was counted from the restart, so without this call "d" could reuse positions
    // that belong to an earlier text.
    QAMO::restorePositionCount(saved);
    RecordingBuilder later;
    ASSERT_EQ(0, parseWith(later, "d", PART_EXPRESSION));
    EXPECT_EQ(saved + 1, later.lineStarts.front().position);
    EXPECT_EQ(1u, later.lineStarts.front().line);
}

}  // namespace
