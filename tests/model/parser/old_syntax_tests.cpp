/*
 * Checks what the parser hands over when the old syntax is selected, from single declarations and
 * labels up to whole models. Text goes through parseWith into a RecordingBuilder, and the recorded
 * calls are compared in order. The remaining tests cover recovery, source ranges and constructs
 * that this syntax refuses. The parser can return 0 after recovering from a syntax error, so those
 * tests look at the recorded messages and not only at the return value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.h"

namespace {

using QAMO::PART_ASSIGNMENT;
using QAMO::PART_DECLARATION;
using QAMO::PART_GUARD;
using QAMO::PART_INSTANTIATION;
using QAMO::PART_INVARIANT;
using QAMO::PART_LOCAL_DECL;
using QAMO::PART_MODEL;
using QAMO::PART_PARAMETERS;
using QAMO::testing::GrammarCase;
using QAMO::testing::parseWith;
using QAMO::testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// Given as the newSyntax argument of parseWith and as the last field of each table case. Both
// default to true, so a case that omits it would be parsed in the new syntax.
constexpr bool oldSyntax = false;

// A const without a type becomes typeInt(1). One base type serves a whole list: each name works on
// a typeDuplicate() copy, and typePop() drops the base after the last name. So const N 3, M[2] {
// 1, 2 } shows one typeInt(1), two typeDuplicate() and one typePop().
TEST(OldSyntax, ConstantsAndVariables) {
    const GrammarCase cases[] = {
        {"const N 3;",
         PART_DECLARATION,
         {"typeInt(1)", "typeDuplicate()", "exprNar(3)", "declVar(N,1)", "typePop()"},
         oldSyntax},
        {"const N 3, M[2] { 1, 2 };",
         PART_DECLARATION,
         {"typeInt(1)", "typeDuplicate()", "exprNar(3)", "declVar(N,1)", "typeDuplicate()",
          "exprNar(2)", "typeArrayOfSize(0)", "exprNar(1)", "declFieldInit()", "exprNar(2)",
          "declFieldInit()", "declInitialieserList(2)", "declVar(M,1)", "typePop()"},
         oldSyntax},
        {"int x := 2; urgent chan c;",
         PART_LOCAL_DECL,
         {"typeInt(0)", "typeDuplicate()", "exprNar(2)", "declVar(x,1)", "typePop()",
          "typeChannel(2)", "typeDuplicate()", "declVar(c,0)", "typePop()"},
         oldSyntax},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// The broken declaration yields one error and the parser carries on with the next one, so y is
// still declared.
TEST(OldSyntax, ConstantWithAssignmentSignIsASyntaxError) {
    RecordingBuilder builder;
    EXPECT_EQ(0, parseWith(builder, "const N = 3; int y;", PART_DECLARATION, oldSyntax));
    ASSERT_EQ(1u, builder.errors().size());
    // A search with rfind from index 0 can match only at index 0, so this tests the prefix and
    // leaves open the rest of the message and the range that errors() appends.
    EXPECT_EQ(0u, builder.errors()[0].rfind("syntax error, unexpected T_ASSIGNMENT", 0));
    // The final entry is the typePop() that closes int y, which puts declVar(y,0) next to last.
    EXPECT_EQ("declVar(y,0)", builder.texts().at(builder.texts().size() - 2));
}

// Names after int share one type through typeDuplicate() and typePop(), and are declared as
// references, shown by the 1. Const parameters are not references, and each gets a typeInt(1) of
// its own with no copy or pop, so const N, M[2] shows typeInt(1) twice.
TEST(OldSyntax, Parameters) {
    const GrammarCase cases[] = {
        {"int a, b; const N",
         PART_PARAMETERS,
         {"typeInt(0)", "typeDuplicate()", "declParameter(a,1)", "typeDuplicate()",
          "declParameter(b,1)", "typePop()", "typeInt(1)", "declParameter(N,0)"},
         oldSyntax},
        {"const N, M[2]; chan c",
         PART_PARAMETERS,
         {"typeInt(1)", "declParameter(N,0)", "typeInt(1)", "exprNar(2)", "typeArrayOfSize(0)",
          "declParameter(M,0)", "typeChannel(0)", "typeDuplicate()", "declParameter(c,1)",
          "typePop()"},
         oldSyntax},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// The calls follow the order of the source. A state's conditions come before its procState(),
// whose 1 says that there is an invariant, as for A but not B. An edge written without a source
// takes that of the edge before it, so "-> A { }" after "A -> B" becomes procEdgeBegin(A,A,1). Q
// := P(v, w, 2) hands over its arguments between instantiationBegin() and instantiationEnd(),
// which ends with their count, 3.
TEST(OldSyntax, WholeModel) {
    const GrammarCase cases[] = {
        {"clock x; const K 1;\n"
         "process P(int a, b; const N) { state A { x < 3, y > 1 }, B; commit B; init A;\n"
         "  trans A -> B { guard x > 0, y < 1; sync c!; assign x := 0; }, -> A { }; }\n"
         "Q := P(v, w, 2);\n"
         "system Q;",
         PART_MODEL,
         {"typeClock()",
          "typeDuplicate()",
          "declVar(x,0)",
          "typePop()",
          "typeInt(1)",
          "typeDuplicate()",
          "exprNar(1)",
          "declVar(K,1)",
          "typePop()",
          "typeInt(0)",
          "typeDuplicate()",
          "declParameter(a,1)",
          "typeDuplicate()",
          "declParameter(b,1)",
          "typePop()",
          "typeInt(1)",
          "declParameter(N,0)",
          "procBegin(P)",
          "exprId(x)",
          "exprNar(3)",
          "exprBinary(LT)",
          "exprId(y)",
          "exprNar(1)",
          "exprBinary(GT)",
          "exprBinary(AND)",
          "procState(A,1)",
          "procState(B,0)",
          "procStateCommit(B)",
          "procStateInit(A)",
          "procEdgeBegin(A,B,1)",
          "exprId(x)",
          "exprNar(0)",
          "exprBinary(GT)",
          "exprId(y)",
          "exprNar(1)",
          "exprBinary(LT)",
          "exprBinary(AND)",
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
          "procEnd()",
          "instantiationBegin(Q,0,P)",
          "exprId(v)",
          "exprId(w)",
          "exprNar(2)",
          "instantiationEnd(Q,0,P,3)",
          "process(Q)",
          "done()"},
         oldSyntax},
        {"process P { state A; init A; } system P;",
         PART_MODEL,
         {"procBegin(P)", "procState(A,0)", "procStateInit(A)", "procEnd()", "process(P)",
          "done()"},
         oldSyntax},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// A comma between conditions means "and": each condition after the first is followed by
// exprBinary(AND), so three conditions fold from the left with two ANDs. The spellings =< and =>
// are read as LEQ and GEQ. An instantiation part may hold several instantiations.
TEST(OldSyntax, Labels) {
    const GrammarCase cases[] = {
        {"x < 3, y > 1",
         PART_INVARIANT,
         {"exprId(x)", "exprNar(3)", "exprBinary(LT)", "exprId(y)", "exprNar(1)", "exprBinary(GT)",
          "exprBinary(AND)"},
         oldSyntax},
        {"x =< 3, x => 1, z",
         PART_GUARD,
         {"exprId(x)", "exprNar(3)", "exprBinary(LEQ)", "exprId(x)", "exprNar(1)",
          "exprBinary(GEQ)", "exprBinary(AND)", "exprId(z)", "exprBinary(AND)", "procGuard()"},
         oldSyntax},
        {"x := 1",
         PART_ASSIGNMENT,
         {"exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "procUpdate()"},
         oldSyntax},
        {"Q := P(); R := P(1);",
         PART_INSTANTIATION,
         {"instantiationBegin(Q,0,P)", "instantiationEnd(Q,0,P,0)", "instantiationBegin(R,0,P)",
          "exprNar(1)", "instantiationEnd(R,0,P,1)"},
         oldSyntax},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// The state and end calls that follow need an open process, so procBegin() has to come even when
// the head could not be read in full.
TEST(OldSyntax, ABrokenTemplateHeadIsBegunAllTheSame) {
    // With no usable name in the head, the process is begun under the name _.
    RecordingBuilder unnamed;
    EXPECT_EQ(
        0, parseWith(unnamed, "process 3 { state A; init A; } system P;", PART_MODEL, oldSyntax));
    EXPECT_EQ((Calls{"error: syntax error, unexpected T_NAT, expecting T_ID or T_TYPENAME",
                     "procBegin(_)", "procState(A,0)", "procStateInit(A)", "procEnd()",
                     "process(P)", "done()"}),
              unnamed.texts());

    // The name was read before the parameter list failed, so P is kept, and the calls already made
    // for int stay in front of the error.
    RecordingBuilder parameters;
    EXPECT_EQ(0, parseWith(parameters, "process P(int) { state A; init A; } system P;", PART_MODEL,
                           oldSyntax));
    EXPECT_EQ((Calls{"typeInt(0)", "typeDuplicate()",
                     "error: syntax error, unexpected ')', expecting T_ID", "procBegin(P)",
                     "procState(A,0)", "procStateInit(A)", "procEnd()", "process(P)", "done()"}),
              parameters.texts());
}

// The edge range starts at its source state, offset 35, and ends at 58, just behind the semicolon
// of the assignment and before the closing brace. The range of procBegin() includes the opening
// brace at offset 10.
TEST(OldSyntax, EdgeRangeCoversTheAssignment) {
    RecordingBuilder builder;
    ASSERT_EQ(0,
              parseWith(builder, "process P { state A; init A; trans A -> A { assign x := 1; }; }",
                        PART_DECLARATION, oldSyntax));
    EXPECT_EQ("0-11", builder.rangeOf("procBegin(P)"));
    EXPECT_EQ("35-58", builder.rangeOf("procEdgeEnd(A,A)"));
}

TEST(OldSyntax, NewSyntaxOnlyConstructsAreErrors) {
    struct Case {
        const char* text;
        int32_t part;
    };
    const Case cases[] = {
        {"process P { state A; init A; trans A -> A { select i : int[0,3]; }; } system P;",
         PART_MODEL},
        {"process P { state A; init A; trans A -u-> A { }; } system P;", PART_MODEL},
        {"int f() { return 1; }", PART_DECLARATION},
        {"typedef int T;", PART_DECLARATION},
        {"process P { state A; winning A; init A; } system P;", PART_MODEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        // The return value is not checked, because it can be 0 after recovery; the recorded errors
        // decide.
        parseWith(builder, c.text, c.part, oldSyntax);
        EXPECT_FALSE(builder.errors().empty());
    }
}

}  // namespace
