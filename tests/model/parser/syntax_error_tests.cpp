/*
 * Parses texts with errors in them and checks the result, the messages with their ranges and the
 * operations the builder still receives. A result of 0 means that the parser recovered and read on
 * to the end, even with errors recorded, while -1 means that it gave up. A TypeException thrown by
 * a builder operation becomes a recorded error, whereas a NotSupportedException passes through to
 * the caller. When a construct with a scope is dropped, the builder gets abandon in place of the
 * end operation. Two tests parse a second text afterwards to show that the failed parse left
 * nothing behind in the scanner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>

#include "model/parser/not_supported_exception.h"
#include "model/parser/parser.h"
#include "model/type_exception.h"
#include "parse_helpers.h"

namespace {

using QAMO::PART_DECLARATION;
using QAMO::PART_EXPRESSION;
using QAMO::PART_GUARD;
using QAMO::PART_PROPERTY;
using QAMO::PART_SELECT;
using QAMO::testing::parseWith;
using QAMO::testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// One text read as the given part. The result and the errors are separate fields because a parse
// may report errors and still return 0; an empty errors list asks for a parse without any.
struct ErrorCase {
    std::string text;
    int32_t part;
    int result;
    Calls errors;
};

// The range is that of the token the message calls unexpected. At the end of the input it falls
// back to the last token, as in "int x" with 4-5, and it is 0-0 when the text is empty. Where
// errors go with a result of 0, a closing bracket or a semicolon gave the parser a place to
// recover: "(1 +)" goes on after its parenthesis, while "p(" has nothing left to read.
TEST(SyntaxErrors, MessagesAndRanges) {
    const ErrorCase cases[] = {
        {"int x",
         PART_DECLARATION,
         -1,
         {"syntax error, unexpected $end, expecting ';' or ','@4-5"}},
        {"int ; int y;",
         PART_DECLARATION,
         0,
         {"syntax error, unexpected ';', expecting T_ID or T_TYPENAME@4-5"}},
        {"x <", PART_GUARD, -1, {"syntax error, unexpected $end@2-3"}},
        {"x y", PART_GUARD, -1, {"syntax error, unexpected T_ID, expecting $end@2-3"}},
        {"x $1",
         PART_GUARD,
         -1,
         {"Unknown symbol@2-3", "syntax error, unexpected T_ERROR, expecting $end@2-3"}},
        {"p(", PART_EXPRESSION, -1, {"syntax error, unexpected $end, expecting ')' or ','@1-2"}},
        {"(1 +)", PART_EXPRESSION, 0, {"syntax error, unexpected ')'@4-5"}},
        {"", PART_SELECT, -1, {"syntax error, unexpected $end, expecting T_ID or T_TYPENAME@0-0"}},
        {"", PART_GUARD, -1, {"syntax error, unexpected $end@0-0"}},
        {"a.1", PART_EXPRESSION, -1, {"syntax error, unexpected T_NAT, expecting T_ID@2-3"}},
        {"x'y", PART_EXPRESSION, -1, {"syntax error, unexpected T_ID, expecting $end@2-3"}},
        {"f(x y)", PART_EXPRESSION, 0, {"syntax error, unexpected T_ID, expecting ')' or ','@4-5"}},
        {"int a[2 3];", PART_DECLARATION, 0, {"syntax error, unexpected T_NAT@8-9"}},
        {"int a[int 3];",
         PART_DECLARATION,
         0,
         {"syntax error, unexpected T_NAT, expecting ']'@10-11"}},
        {"x'", PART_EXPRESSION, 0, {}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        EXPECT_EQ(c.result, parseWith(builder, c.text, c.part));
        EXPECT_EQ(c.errors, builder.errors());
    }
}

// In a property list the line end is a token. In the second text it closes the first property, so
// b starts another one and c, at 8, is unexpected. In the third text it stands inside parentheses,
// where the closing one lets the parser recover.
TEST(SyntaxErrors, PropertyMessages) {
    struct Case {
        const char* text;
        int result;
        Calls errors;
    };
    const Case cases[] = {
        // A leads-to property has no quantifier.
        {"A[] a --> b", -1, {"syntax error, unexpected T_LEADSTO, expecting $end@6-9"}},
        {"E<> a\nb c", -1, {"syntax error, unexpected T_ID@8-9"}},
        {"E<> (a\nb)", 0, {"syntax error, unexpected '\\n'@6-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        EXPECT_EQ(c.result, QAMO::parsePropertyString(c.text, &builder));
        EXPECT_EQ(c.errors, builder.errors());
    }
}

// The token is shown as three apostrophes with no backslash, while the line end in the test above
// is shown as a backslash and an n.
TEST(SyntaxErrors, ApostropheIsShownUnescaped) {
    RecordingBuilder builder;
    EXPECT_EQ(-1, parseWith(builder, "int'", PART_DECLARATION));
    EXPECT_EQ(Calls{"syntax error, unexpected ''', expecting T_ID or T_TYPENAME@3-4"},
              builder.errors());
}

TEST(SyntaxErrors, RecoveryHandsOverWhatTheErrorAlternativesSay) {
    RecordingBuilder builder;
    // The broken parenthesis is replaced by exprFalse, so whatever surrounds it finds an
    // expression. exprNar(1) was handed over before the error and stays in the record.
    EXPECT_EQ(0, parseWith(builder, "(1 +)", PART_EXPRESSION));
    EXPECT_EQ((Calls{"exprNar(1)", "error: syntax error, unexpected ')'", "exprFalse()"}),
              builder.texts());

    // The + in f(+) is taken as a sign, so the message names the parenthesis after it. The call is
    // then closed with a count of 0, and the whole of a[*] becomes exprFalse. Both sides of the
    // outer + therefore exist when exprBinary(PLUS) arrives.
    RecordingBuilder call;
    EXPECT_EQ(0, parseWith(call, "f(+) + a[*]", PART_EXPRESSION));
    EXPECT_EQ((Calls{"exprId(f)", "exprCallBegin()", "error: syntax error, unexpected ')'",
                     "exprCallEnd(0)", "exprId(a)", "error: syntax error, unexpected T_MULT",
                     "exprFalse()", "exprBinary(PLUS)"}),
              call.texts());

    // A guard followed by garbage still hands over its expression, from the guard to the
    // garbage; the synchronisation after it is read normally.
    RecordingBuilder guard;
    EXPECT_EQ(0, parseWith(guard,
                           "process P() { state A; init A; trans A -> A { guard x y z; "
                           "sync c!; }; }",
                           PART_DECLARATION));
    // The guard starts with x at offset 52, and the garbage ends after z at 57, just before the
    // semicolon.
    EXPECT_EQ("52-57", guard.rangeOf("procGuard()"));
    // Third from the end, because the ends of the edge and of the template follow it.
    EXPECT_EQ("procSync(1)", guard.texts().at(guard.texts().size() - 3));
}

TEST(SyntaxErrors, ResumesAfterTheNextSemicolon) {
    RecordingBuilder builder;
    EXPECT_EQ(0, parseWith(builder, "int a = ; b c d; int y;", PART_DECLARATION));
    // One error covers both the missing value and "b c d", which is no declaration either. Reading
    // goes on properly with "int y".
    EXPECT_EQ(1u, builder.errors().size());
    EXPECT_EQ("declVar(y,0)", builder.texts().at(builder.texts().size() - 2));

    // A template without "init" resumes after the next ";".
    RecordingBuilder process;
    // The semicolon after the edge is where reading resumes, so the next } still closes the
    // template. That is why the calls end it with procEnd and not with abandon.
    EXPECT_EQ(0, parseWith(process, "process P() { state A; trans A -> A {}; } int z;",
                           PART_DECLARATION));
    EXPECT_EQ(Calls{"syntax error, unexpected T_TRANS@23-28"}, process.errors());
    EXPECT_EQ((Calls{"procBegin(P)", "procState(A,0)", "error: syntax error, unexpected T_TRANS",
                     "procEnd()", "typeInt(0)", "typeDuplicate()", "declVar(z,0)", "typePop()"}),
              process.texts());

    // An edge list starts with a full edge.
    RecordingBuilder edges;
    EXPECT_EQ(
        0, parseWith(edges, "process P() { state A; init A; trans -> A {}; }", PART_DECLARATION));
    EXPECT_EQ(Calls{"syntax error, unexpected T_ARROW, expecting T_ID@37-39"}, edges.errors());
}

TEST(SyntaxErrors, BuilderErrorsAreReportedAndParsingGoesOn) {
    RecordingBuilder builder;
    // The key is the operation, so declVar fails for x, z and y with the same message, whatever
    // the name. The percent sign in the other message shows that a builder's text is not used as a
    // format.
    builder.failures["declVar"] = "Duplicate definition of identifier x";
    builder.failures["exprId"] = "100% unknown";
    EXPECT_EQ(0, parseWith(builder, "int x = a, z; int y;", PART_DECLARATION));
    // exprId throws first, while a is read at 8-9, and then declVar with the range of "x = a",
    // 4-9.
    EXPECT_EQ((Calls{"100% unknown@8-9", "Duplicate definition of identifier x@4-9",
                     "Duplicate definition of identifier x@11-12",
                     "Duplicate definition of identifier x@18-19"}),
              builder.errors());
    // typePop is still handed over although the declVar before it threw.
    EXPECT_EQ("typePop()", builder.texts().back());
}

// The part decides which grammar applies. With a number that stands for none, even a plain
// identifier is refused.
TEST(SyntaxErrors, AnUnknownPartFailsAtTheFirstToken) {
    RecordingBuilder builder;
    EXPECT_EQ(-1, parseWith(builder, "x", 13));
    EXPECT_EQ(Calls{"syntax error, unexpected T_ID@0-1"}, builder.errors());
}

// Open parentheses take up the parser's stack, so 195 of them fit and 196 do not. They give no
// calls of their own: the accepted text hands over x alone. In the refused text they fill offsets
// 0 to 195 and x is at 196, so the stack runs out at 197, the first closing one.
TEST(SyntaxErrors, NestingIsLimitedBy200StackEntries) {
    auto nested = [](int depth) { return std::string(depth, '(') + "x" + std::string(depth, ')'); };
    RecordingBuilder accepted;
    EXPECT_EQ(0, parseWith(accepted, nested(195), PART_EXPRESSION));
    EXPECT_EQ(Calls{"exprId(x)"}, accepted.texts());

    RecordingBuilder refused;
    EXPECT_EQ(-1, parseWith(refused, nested(196), PART_EXPRESSION));
    EXPECT_EQ(Calls{"memory exhausted@197-198"}, refused.errors());
}

// A parse that drops, or gives up inside, a construct whose begin operation opened a
// scope tells the builder, innermost first, so no scope outlives its text.
TEST(SyntaxErrors, DroppedConstructsAreAbandoned) {
    // The error inside f drops the whole function. Reading resumes after the semicolon and z
    // becomes a global, so abandon(function) has to arrive before the type of z.
    RecordingBuilder function;
    EXPECT_EQ(0, parseWith(function, "int f() { int ; int z;", PART_DECLARATION));
    EXPECT_EQ(
        (Calls{"typeInt(0)", "declFuncBegin(f)", "typeInt(0)",
               "error: syntax error, unexpected ';', expecting T_ID or T_TYPENAME",
               "abandon(function)", "typeInt(0)", "typeDuplicate()", "declVar(z,0)", "typePop()"}),
        function.texts());

    // The dropped block ends at its semicolon, so the } written for the block closes f. The rest
    // of the text is then read outside the function, where the parser does not recover.
    RecordingBuilder block;
    EXPECT_EQ(-1, parseWith(block, "void f() { { int ; } x = 1; }", PART_DECLARATION));
    EXPECT_EQ((Calls{"typeVoid()", "declFuncBegin(f)", "blockBegin()", "typeInt(0)",
                     "error: syntax error, unexpected ';', expecting T_ID or T_TYPENAME",
                     "abandon(block)", "declFuncEnd()",
                     "error: syntax error, unexpected T_NAT, expecting T_ID"}),
              block.texts());

    // The input ends with two scopes open. The edge is abandoned before the template that holds
    // it, the reverse of the order in which they began.
    RecordingBuilder edge;
    EXPECT_EQ(-1, parseWith(edge, "process P() { state A; init A; trans A -> A { guard x",
                            PART_DECLARATION));
    EXPECT_EQ((Calls{"procBegin(P)", "procState(A,0)", "procStateInit(A)", "procEdgeBegin(A,A,1)",
                     "exprId(x)", "error: syntax error, unexpected $end", "abandon(edge)",
                     "abandon(process)"}),
              edge.texts());
}

TEST(SyntaxErrors, ExhaustedStackAbandonsEveryOpenScope) {
    std::string text;
    // Forty nested quantifiers need more stack than there is, so the parse stops before it is
    // through them. The test does not fix where; it asks for as many abandons as begins.
    for (int i = 0; i < 40; ++i) text += "forall (i" + std::to_string(i) + " : T) ";
    text += "x";
    RecordingBuilder builder;
    // T must be known as a type name, or the text would fail with a syntax error at the first
    // quantifier.
    builder.typeNames.insert("T");
    EXPECT_EQ(-1, parseWith(builder, text, PART_EXPRESSION));
    size_t begins = 0;
    size_t abandons = 0;
    for (const std::string& call : builder.texts()) {
        // Compares the start of the string, since the call text goes on with the name in
        // parentheses.
        if (call.rfind("exprForAllBegin", 0) == 0) ++begins;
        if (call == "abandon(forAll)") ++abandons;
    }
    // Without this check the comparison below would also hold for 0 and 0.
    EXPECT_GT(begins, 0u);
    EXPECT_EQ(begins, abandons);
    EXPECT_EQ("abandon(forAll)", builder.texts().back());
}

// A builder without the statement operations.
class NoStatementsBuilder : public RecordingBuilder {
  public:
    // Throws instead of recording, so the expected calls go from exprId(x) straight to the
    // abandons.
    void procGuard() override { throw QAMO::NotSupportedException("procGuard is not supported"); }
};

TEST(SyntaxErrors, OtherBuilderExceptionsLeaveTheParseCleanly) {
    NoStatementsBuilder builder;
    EXPECT_THROW(parseWith(builder, "process P() { state A; init A; trans A -> A { guard x; }; }",
                           PART_DECLARATION),
                 QAMO::NotSupportedException);
    // The open edge and template are abandoned before the exception reaches the caller, so a
    // builder can close its scopes on this way out too.
    EXPECT_EQ((Calls{"procBegin(P)", "procState(A,0)", "procStateInit(A)", "procEdgeBegin(A,A,1)",
                     "exprId(x)", "abandon(edge)", "abandon(process)"}),
              builder.texts());

    // The scanner is ready for the next text.
    RecordingBuilder next;
    EXPECT_EQ(0, parseWith(next, "a + 1", PART_EXPRESSION));
    EXPECT_EQ((Calls{"exprId(a)", "exprNar(1)", "exprBinary(PLUS)"}), next.texts());
}

}  // namespace

namespace {

TEST(SyntaxErrors, ScannerFailuresLeaveTheParseAsTypeExceptions) {
    // A stream that cannot be read.
    FILE* stream = std::fopen("/dev/null", "w");
    ASSERT_NE(nullptr, stream);
    RecordingBuilder builder;
    try {
        // The failed read must come out as an exception, where a flex scanner by default ends the
        // program. The next line is reached if nothing is thrown.
        QAMO::parseModelStream(stream, &builder, true);
        ADD_FAILURE() << "no exception";
    } catch (const QAMO::TypeException& e) {
        EXPECT_STREQ("input in flex scanner failed", e.what());
    }
    std::fclose(stream);

    RecordingBuilder next;
    // Input or state left over from the failed stream would show up here as an error or a missing
    // process(P).
    EXPECT_EQ(0, parseWith(next, "system P;", QAMO::PART_SYSTEM));
    EXPECT_EQ(Calls{"process(P)"}, next.texts());
}

}  // namespace
