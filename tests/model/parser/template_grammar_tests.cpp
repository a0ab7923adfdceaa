/*
 * Parses templates, edge labels and system lines into a RecordingBuilder and compares the calls
 * the grammar makes, in order, with the expected ones. No system is built, so names such as c or y
 * need no declaration. Operands are recorded before the operation that uses them, which is the
 * order a stack-based builder needs. Some tests also check the text range of a call, written as
 * start-end offsets with the end excluded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.h"

namespace {

using QAMO::PART_DECLARATION;
using QAMO::PART_MODEL;
using QAMO::PART_SELECT;
using QAMO::PART_SYNC;
using QAMO::PART_SYSTEM;
using QAMO::testing::GrammarCase;
using QAMO::testing::parseWith;
using QAMO::testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// The second edge names no source and takes over that of the edge before it, so it is recorded as
// A to A.
const char* const templateText =
    "process T(const int id) { clock x; state A { x <= 3 }, B; urgent B; init A; "
    "trans A -> B { guard x > 1; sync c!; assign x = 0; }, -> A { }; }";

TEST(TemplateGrammar, ATemplateInOrder) {
    // The flag of procState tells whether an invariant was pushed before it: 1 for A with x <= 3,
    // 0 for B. For procEdgeBegin 1 stands for "->", and for procSync it stands for "!".
    const GrammarCase cases[] = {
        {templateText,
         PART_DECLARATION,
         {"typeInt(1)",
          "declParameter(id,0)",
          "procBegin(T)",
          "typeClock()",
          "typeDuplicate()",
          "declVar(x,0)",
          "typePop()",
          "exprId(x)",
          "exprNar(3)",
          "exprBinary(LEQ)",
          "procState(A,1)",
          "procState(B,0)",
          "procStateUrgent(B)",
          "procStateInit(A)",
          "procEdgeBegin(A,B,1)",
          "exprId(x)",
          "exprNar(1)",
          "exprBinary(GT)",
          "procGuard()",
          "exprId(c)",
          "procSync(1)",
          "exprId(x)",
          "exprNar(0)",
          "exprAssignment(ASSIGN)",
          "procUpdate()",
          "procEdgeEnd(A,B)",
          "procEdgeBegin(A,A,1)",
          "procEdgeEnd(A,A)",
          "procEnd()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(TemplateGrammar, TemplateRanges) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder,
                           "process P() { state A, B; commit A, B; init A; "
                           "trans A -> B { sync c?; assign x = 1; }; }",
                           PART_DECLARATION));
    // Runs from the keyword up to and including the opening brace at offset 12.
    EXPECT_EQ("0-13", builder.rangeOf("procBegin(P)"));
    EXPECT_EQ("33-34", builder.rangeOf("procStateCommit(A)"));
    // A flag after the first covers the list from its first name.
    EXPECT_EQ("33-37", builder.rangeOf("procStateCommit(B)"));
    // Covers the whole clause "init A;" with its semicolon, whereas the commit flags above leave
    // out keyword and semicolon.
    EXPECT_EQ("39-46", builder.rangeOf("procStateInit(A)"));
    EXPECT_EQ("53-59", builder.rangeOf("procEdgeBegin(A,B,1)"));
    // Just "c?", without the sync keyword.
    EXPECT_EQ("67-69", builder.rangeOf("procSync(0)"));
    // The end of an edge covers it up to the end of its synchronisation clause.
    EXPECT_EQ("53-70", builder.rangeOf("procEdgeEnd(A,B)"));
    // Starts where the range of procBegin stopped and takes in the closing brace at offset 88, so
    // the two ranges meet without a gap.
    EXPECT_EQ("13-89", builder.rangeOf("procEnd()"));
}

TEST(TemplateGrammar, LocationFlagsAndEdgeLists) {
    // An omitted source is that of the nearest edge before it, not of the first one: "-> K" starts
    // at A, but "-u-> F" starts at D. The arrow "-u->" gives the flag 0.
    const GrammarCase cases[] = {
        {"process P() { state A, B, K, D, E, F; commit A; winning B, K; urgent D; losing E; "
         "init A; trans A -> B {}, -> K {}, D -u-> E {}, -u-> F {}; }",
         PART_DECLARATION,
         {"procBegin(P)",        "procState(A,0)",
          "procState(B,0)",      "procState(K,0)",
          "procState(D,0)",      "procState(E,0)",
          "procState(F,0)",      "procStateCommit(A)",
          "procStateWinning(B)", "procStateWinning(K)",
          "procStateUrgent(D)",  "procStateLosing(E)",
          "procStateInit(A)",    "procEdgeBegin(A,B,1)",
          "procEdgeEnd(A,B)",    "procEdgeBegin(A,K,1)",
          "procEdgeEnd(A,K)",    "procEdgeBegin(D,E,0)",
          "procEdgeEnd(D,E)",    "procEdgeBegin(D,F,0)",
          "procEdgeEnd(D,F)",    "procEnd()"}},
        // No transitions at all.
        {"process P() { state A; init A; }",
         PART_DECLARATION,
         {"procBegin(P)", "procState(A,0)", "procStateInit(A)", "procEnd()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(TemplateGrammar, EdgeLabels) {
    // The comma in "x = i, y++" joins both into one expression through exprComma, so procUpdate is
    // called once per edge. The last three cases parse a label on its own and record no edge calls
    // around it.
    const GrammarCase cases[] = {
        {"process P() { state A; init A; trans A -> A { select i : int[0,3], j : T; "
         "guard i < j; sync c[i]?; assign x = i, y++; }; }",
         PART_DECLARATION,
         {"procBegin(P)",
          "procState(A,0)",
          "procStateInit(A)",
          "procEdgeBegin(A,A,1)",
          "exprNar(0)",
          "exprNar(3)",
          "typeBoundedInt(0)",
          "procSelect(i)",
          "typeName(0,T)",
          "procSelect(j)",
          "exprId(i)",
          "exprId(j)",
          "exprBinary(LT)",
          "procGuard()",
          "exprId(c)",
          "exprId(i)",
          "exprArray()",
          "procSync(0)",
          "exprId(x)",
          "exprId(i)",
          "exprAssignment(ASSIGN)",
          "exprId(y)",
          "exprPostIncrement()",
          "exprComma()",
          "procUpdate()",
          "procEdgeEnd(A,A)",
          "procEnd()"}},
        {"i : int[0,3]",
         PART_SELECT,
         {"exprNar(0)", "exprNar(3)", "typeBoundedInt(0)", "procSelect(i)"}},
        {"c!", PART_SYNC, {"exprId(c)", "procSync(1)"}},
        {"c[i]?", PART_SYNC, {"exprId(c)", "exprId(i)", "exprArray()", "procSync(0)"}},
    };
    // Spelled out instead of using EXPECT_GRAMMAR_CASES because each builder must know T before
    // parsing starts.
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        // Without this entry T would not be read as a type name, and "j : T" would not parse as a
        // select.
        builder.typeNames.insert("T");
        EXPECT_EQ(0, parseWith(builder, c.text, c.part));
        EXPECT_EQ(c.calls, builder.texts());
    }
}

TEST(TemplateGrammar, SystemLineWithPrioritiesAndProgress) {
    // Each "<" raises the priority between two processes, while a comma records nothing. In the
    // progress block the flag is 1 when a guard stands before the colon. Only the PART_MODEL case
    // ends with done().
    const GrammarCase cases[] = {
        {"system P, Q < R;",
         PART_SYSTEM,
         {"process(P)", "process(Q)", "incProcPriority()", "process(R)"}},
        {"system P < Q < R;",
         PART_SYSTEM,
         {"process(P)", "incProcPriority()", "process(Q)", "incProcPriority()", "process(R)"}},
        {"int n; P = T(n); system P; progress { x > 0 : y; z; }",
         PART_SYSTEM,
         {"typeInt(0)", "typeDuplicate()", "declVar(n,0)", "typePop()", "instantiationBegin(P,0,T)",
          "exprId(n)", "instantiationEnd(P,0,T,1)", "process(P)", "exprId(x)", "exprNar(0)",
          "exprBinary(GT)", "exprId(y)", "declProgress(1)", "exprId(z)", "declProgress(0)"}},
        {"system P; progress { }", PART_SYSTEM, {"process(P)"}},
        {"clock x; process P() { state A; init A; } system P;",
         PART_MODEL,
         {"typeClock()", "typeDuplicate()", "declVar(x,0)", "typePop()", "procBegin(P)",
          "procState(A,0)", "procStateInit(A)", "procEnd()", "process(P)", "done()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);

    // The call for "<" carries the range of that sign alone, 12-13, not of the processes around
    // it.
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "system P, Q < R;", PART_SYSTEM));
    EXPECT_EQ((Calls{"process(P)@7-8", "process(Q)@10-11", "incProcPriority()@12-13",
                     "process(R)@14-15"}),
              builder.textsWithRanges());
}

TEST(TemplateGrammar, SystemPartNeedsTheSystemLine) {
    RecordingBuilder builder;
    // The system line is required, so even empty text is a syntax error, placed at 0-0.
    EXPECT_EQ(-1, parseWith(builder, "", PART_SYSTEM));
    EXPECT_EQ(Calls{"syntax error, unexpected $end@0-0"}, builder.errors());

    // Nothing may follow the progress block.
    RecordingBuilder after;
    EXPECT_EQ(-1, parseWith(after, "system P; progress { } int x;", PART_SYSTEM));
    // The range is that of the offending token: "int" begins at offset 23, right after the block
    // and a space.
    EXPECT_EQ(Calls{"syntax error, unexpected T_INT, expecting $end@23-26"}, after.errors());
}

}  // namespace
