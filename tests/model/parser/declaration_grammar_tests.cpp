/*
 * Pins the exact sequence of builder calls the parser makes for declarations, statements,
 * instantiations and parameters. A GrammarCase joins a source text, the part it is parsed as and
 * the expected calls in order, with syntax errors recorded among them. Tests about source ranges
 * or error counts run parseWith on their own RecordingBuilder instead. Operands and types are
 * announced before the call that consumes them, so a builder that works with stacks depends on
 * this order as much as on the calls themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.h"

namespace {

using QAMO::PART_DECLARATION;
using QAMO::PART_INSTANTIATION;
using QAMO::PART_LOCAL_DECL;
using QAMO::PART_PARAMETERS;
using QAMO::testing::GrammarCase;
using QAMO::testing::parseWith;
using QAMO::testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// The declared type is announced once, duplicated for each declarator and popped at the end:
// "clock x, y;" gives one typeClock, two typeDuplicate and one typePop. The number in declVar is 1
// with an initialiser and 0 without. An initialiser entry without a name gives declFieldInit with
// an empty name, and declInitialieserList counts direct entries, so the nested example reports 1
// for each inner list and 2 for the outer one.
TEST(DeclarationGrammar, Variables) {
    const GrammarCase cases[] = {
        {"int a = 1, b[2] = { x: 1, 2 };",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "exprNar(1)", "declVar(a,1)", "typeDuplicate()",
          "exprNar(2)", "typeArrayOfSize(0)", "exprNar(1)", "declFieldInit(x)", "exprNar(2)",
          "declFieldInit()", "declInitialieserList(2)", "declVar(b,1)", "typePop()"}},
        {"clock x, y;",
         PART_DECLARATION,
         {"typeClock()", "typeDuplicate()", "declVar(x,0)", "typeDuplicate()", "declVar(y,0)",
          "typePop()"}},
        // Sizes are read left to right; the dimensions are applied innermost first.
        {"int m[2][3];",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "exprNar(2)", "exprNar(3)", "typeArrayOfSize(0)",
          "typeArrayOfSize(0)", "declVar(m,0)", "typePop()"}},
        {"int a[int][3];",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "typeInt(0)", "exprNar(3)", "typeArrayOfSize(1)",
          "typeArrayOfType(1)", "declVar(a,0)", "typePop()"}},
        {"bool v = { { 1 }, n: { a: 2 } };",
         PART_DECLARATION,
         {"typeBool(0)", "typeDuplicate()", "exprNar(1)", "declFieldInit()",
          "declInitialieserList(1)", "declFieldInit()", "exprNar(2)", "declFieldInit(a)",
          "declInitialieserList(1)", "declFieldInit(n)", "declInitialieserList(2)", "declVar(v,1)",
          "typePop()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// The number passed with an array dimension tells how many index types lie above the element type
// on the type stack. In "int a[int][3]" the size is applied while one index type waits, hence
// typeArrayOfSize(1), and typeArrayOfType(1) then uses that one up. A struct inside a dimension
// must start counting from zero: its "b[2]" gives typeArrayOfSize(0) although the outer
// declaration already has an index type waiting. Leaking the count either way would make a builder
// pick the wrong element type.
TEST(DeclarationGrammar, NestedArrayDeclarationsKeepTheirOwnIndexTypeCount) {
    const GrammarCase cases[] = {
        {"int a[int][struct { int b[2]; }];",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "typeInt(0)", "typeInt(0)", "typeDuplicate()",
          "exprNar(2)", "typeArrayOfSize(0)", "structField(b)", "typePop()", "typeStruct(0,1)",
          "typeArrayOfType(2)", "typeArrayOfType(1)", "declVar(a,0)", "typePop()"}},
        // The nested declaration has its own index type; the outer count is given back.
        {"int a[struct { int b[bool]; }][int][2];",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "typeInt(0)", "typeDuplicate()", "typeBool(0)",
          "typeArrayOfType(1)", "structField(b)", "typePop()", "typeStruct(0,1)", "typeInt(0)",
          "exprNar(2)", "typeArrayOfSize(2)", "typeArrayOfType(2)", "typeArrayOfType(1)",
          "declVar(a,0)", "typePop()"}},
        // A field declaration broken by a syntax error leaves the outer count intact.
        {"int a[bool][struct { int b[int] x; }];",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "typeBool(0)", "typeInt(0)", "typeDuplicate()",
          "typeInt(0)", "typeArrayOfType(1)", "structField(b)",
          "error: syntax error, unexpected T_ID, expecting ';' or ','", "typeStruct(0,0)",
          "typeArrayOfType(2)", "typeArrayOfType(1)", "declVar(a,0)", "typePop()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// The first number of a type call is a sum of prefix bits: const is 1, urgent 2, broadcast 4 and
// meta 8, so "urgent broadcast" arrives as 6. The second number of typeStruct counts fields, not
// field declarations: "int a, b; bool c;" gives 3. Bounds and scalar sizes are announced before
// the type that uses them. The typedef cases also use the new name later in the same text, where
// it must arrive as typeName.
TEST(DeclarationGrammar, TypesAndPrefixes) {
    const GrammarCase cases[] = {
        {"const int N = 3;",
         PART_DECLARATION,
         {"typeInt(1)", "typeDuplicate()", "exprNar(3)", "declVar(N,1)", "typePop()"}},
        {"urgent broadcast chan c; urgent chan u; broadcast chan b; chan d;",
         PART_DECLARATION,
         {"typeChannel(6)", "typeDuplicate()", "declVar(c,0)", "typePop()", "typeChannel(2)",
          "typeDuplicate()", "declVar(u,0)", "typePop()", "typeChannel(4)", "typeDuplicate()",
          "declVar(b,0)", "typePop()", "typeChannel(0)", "typeDuplicate()", "declVar(d,0)",
          "typePop()"}},
        {"meta int m; const bool t;",
         PART_DECLARATION,
         {"typeInt(8)", "typeDuplicate()", "declVar(m,0)", "typePop()", "typeBool(1)",
          "typeDuplicate()", "declVar(t,0)", "typePop()"}},
        {"const int[0,5] i; scalar[3] s; meta scalar[2] t;",
         PART_DECLARATION,
         {"exprNar(0)", "exprNar(5)", "typeBoundedInt(1)", "typeDuplicate()", "declVar(i,0)",
          "typePop()", "exprNar(3)", "typeScalar(0)", "typeDuplicate()", "declVar(s,0)",
          "typePop()", "exprNar(2)", "typeScalar(8)", "typeDuplicate()", "declVar(t,0)",
          "typePop()"}},
        {"struct { int a, b; bool c; } s;",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "structField(a)", "typeDuplicate()", "structField(b)",
          "typePop()", "typeBool(0)", "typeDuplicate()", "structField(c)", "typePop()",
          "typeStruct(0,3)", "typeDuplicate()", "declVar(s,0)", "typePop()"}},
        {"typedef const struct { int x; } P, Q[2]; P p;",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "structField(x)", "typePop()", "typeStruct(1,1)",
          "typeDuplicate()", "declTypeDef(P)", "typeDuplicate()", "exprNar(2)",
          "typeArrayOfSize(0)", "declTypeDef(Q)", "typePop()", "typeName(0,P)", "typeDuplicate()",
          "declVar(p,0)", "typePop()"}},
        {"typedef int T; urgent T u;",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "declTypeDef(T)", "typePop()", "typeName(2,T)",
          "typeDuplicate()", "declVar(u,0)", "typePop()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(DeclarationGrammar, ClockAndVoidTakeNoPrefix) {
    for (const char* text : {"const clock x;", "urgent void v; int x;"}) {
        SCOPED_TRACE(text);
        RecordingBuilder builder;
        // A return value of 0 does not mean the text was free of errors: the syntax error reaches
        // the builder, and parsing still ends with 0.
        EXPECT_EQ(0, parseWith(builder, text, PART_DECLARATION));
        // Must be an ASSERT, because the next line indexes the first error and would read past the
        // end of an empty list.
        ASSERT_EQ(1u, builder.errors().size());
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // "begins with" test. The rest of the message names the token, which differs between the
        // two texts.
        EXPECT_EQ(0u, builder.errors()[0].rfind("syntax error, unexpected T_", 0));
    }
}

// Ranges are offsets into the text, with the end one past the last character. For "a = 1" the
// declarator runs from 4 to 9 and takes in its initialiser, while typeDuplicate covers just the
// name, 4 to 5. The closing typePop spans the whole declaration with its semicolon, 0 to 17.
TEST(DeclarationGrammar, DeclarationRanges) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "int a = 1, bb[2];", PART_DECLARATION));
    EXPECT_EQ((Calls{"typeInt(0)@0-3", "typeDuplicate()@4-5", "exprNar(1)@8-9", "declVar(a,1)@4-9",
                     "typeDuplicate()@11-13", "exprNar(2)@14-15", "typeArrayOfSize(0)@13-16",
                     "declVar(bb,0)@11-16", "typePop()@0-17"}),
              builder.textsWithRanges());
}

// The return type and the parameters come before declFuncBegin, so a builder has the full
// signature when the body starts. Neither is duplicated or popped, since each type serves a single
// name. The function's own braces produce no block calls; a nested pair does. The number in
// declParameter is 1 for a reference parameter, and the one in returnStatement is 1 when a value
// is returned.
TEST(DeclarationGrammar, Functions) {
    const GrammarCase cases[] = {
        {"int f(int &x) { int y; y = x; return y; }",
         PART_DECLARATION,
         {"typeInt(0)", "typeInt(0)", "declParameter(x,1)", "declFuncBegin(f)", "typeInt(0)",
          "typeDuplicate()", "declVar(y,0)", "typePop()", "exprId(y)", "exprId(x)",
          "exprAssignment(ASSIGN)", "exprStatement()", "exprId(y)", "returnStatement(1)",
          "declFuncEnd()"}},
        {"void g(int a[2], const bool b) { return; }",
         PART_DECLARATION,
         {"typeVoid()", "typeInt(0)", "exprNar(2)", "typeArrayOfSize(0)", "declParameter(a,0)",
          "typeBool(1)", "declParameter(b,0)", "declFuncBegin(g)", "returnStatement(0)",
          "declFuncEnd()"}},
        {"void h() { typedef int T; T t; ; }",
         PART_DECLARATION,
         {"typeVoid()", "declFuncBegin(h)", "typeInt(0)", "typeDuplicate()", "declTypeDef(T)",
          "typePop()", "typeName(0,T)", "typeDuplicate()", "declVar(t,0)", "typePop()",
          "emptyStatement()", "declFuncEnd()"}},
        {"void f(int x) { { int y; } }",
         PART_DECLARATION,
         {"typeVoid()", "typeInt(0)", "declParameter(x,0)", "declFuncBegin(f)", "blockBegin()",
          "typeInt(0)", "typeDuplicate()", "declVar(y,0)", "typePop()", "blockEnd()",
          "declFuncEnd()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// The place of the conditions differs by statement. A for loop announces all three header
// expressions before forBegin, in source order, so the step comes ahead of the body. While and if
// open first and then give their condition, and a do loop gives it after the body, just before
// doWhileEnd. The number in ifEnd tells whether there was an else: the inner if ends with 1 and
// the outer with 0.
TEST(DeclarationGrammar, Statements) {
    const GrammarCase cases[] = {
        {"void f() { for (i = 0; i < 3; i++) x += i; }",
         PART_DECLARATION,
         {"typeVoid()", "declFuncBegin(f)", "exprId(i)", "exprNar(0)", "exprAssignment(ASSIGN)",
          "exprId(i)", "exprNar(3)", "exprBinary(LT)", "exprId(i)", "exprPostIncrement()",
          "forBegin()", "exprId(x)", "exprId(i)", "exprAssignment(ASSPLUS)", "exprStatement()",
          "forEnd()", "declFuncEnd()"}},
        {"void f() { for (i : int[0,3]) { } }",
         PART_DECLARATION,
         {"typeVoid()", "declFuncBegin(f)", "exprNar(0)", "exprNar(3)", "typeBoundedInt(0)",
          "iterationBegin(i)", "blockBegin()", "blockEnd()", "iterationEnd(i)", "declFuncEnd()"}},
        {"void f() { while (a, b) --x; }",
         PART_DECLARATION,
         {"typeVoid()", "declFuncBegin(f)", "whileBegin()", "exprId(a)", "exprId(b)", "exprComma()",
          "exprId(x)", "exprPreDecrement()", "exprStatement()", "whileEnd()", "declFuncEnd()"}},
        {"void f() { do x--; while (x > 0); }",
         PART_DECLARATION,
         {"typeVoid()", "declFuncBegin(f)", "doWhileBegin()", "exprId(x)", "exprPostDecrement()",
          "exprStatement()", "exprId(x)", "exprNar(0)", "exprBinary(GT)", "doWhileEnd()",
          "declFuncEnd()"}},
        // The dangling else belongs to the nearest if.
        {"void f() { if (a) if (b) s1(); else s2(); }",
         PART_DECLARATION,
         {"typeVoid()", "declFuncBegin(f)", "ifBegin()", "exprId(a)", "ifBegin()", "exprId(b)",
          "exprId(s1)", "exprCallBegin()", "exprCallEnd(0)", "exprStatement()", "ifElse()",
          "exprId(s2)", "exprCallBegin()", "exprCallEnd(0)", "exprStatement()", "ifEnd(1)",
          "ifEnd(0)", "declFuncEnd()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

TEST(DeclarationGrammar, StatementRanges) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "void f() { if (a) x = 1; { } }", PART_DECLARATION));
    EXPECT_EQ("0-6", builder.rangeOf("declFuncBegin(f)"));
    // The range stops after the opening parenthesis, before the condition: "if (" occupies 11 to
    // 15.
    EXPECT_EQ("11-15", builder.rangeOf("ifBegin()"));
    // No range of its own is set for the end of an if, so the recorder reports the default one.
    EXPECT_EQ("default", builder.rangeOf("ifEnd(0)"));
    EXPECT_EQ("18-24", builder.rangeOf("exprStatement()"));
    EXPECT_EQ("25-26", builder.rangeOf("blockBegin()"));
    // The end of a block has an empty range directly behind its opening brace, whereas the end of
    // the function below covers the closing brace itself.
    EXPECT_EQ("26-26", builder.rangeOf("blockEnd()"));
    EXPECT_EQ("29-30", builder.rangeOf("declFuncEnd()"));

    // A second recorder keeps the error count apart from the text parsed above.
    RecordingBuilder loops;
    ASSERT_EQ(0, parseWith(loops, "void f() { for (;;) ; }", PART_DECLARATION));
    // A for loop without expressions is a syntax error: the three parts are required.
    EXPECT_EQ(1u, loops.errors().size());
}

// A list of assignments in an update hook is folded with exprComma into one expression before the
// hook call, so the hook consumes a single operand. For channels, a comma keeps entries on the
// same priority level and "<" raises it: incChanPriority comes before the entry that follows the
// sign. The word default has no expression, so it gets its own call instead of chanPriority.
TEST(DeclarationGrammar, UpdateHooksAndChannelPriorities) {
    const GrammarCase cases[] = {
        {"before_update { a = 1, b = 2 } after_update { x }",
         PART_DECLARATION,
         {"exprId(a)", "exprNar(1)", "exprAssignment(ASSIGN)", "exprId(b)", "exprNar(2)",
          "exprAssignment(ASSIGN)", "exprComma()", "beforeUpdate()", "exprId(x)", "afterUpdate()"}},
        {"chan priority a, b[1] < default;",
         PART_DECLARATION,
         {"exprId(a)", "chanPriority()", "exprId(b)", "exprNar(1)", "exprArray()", "chanPriority()",
          "incChanPriority()", "defaultChanPriority()"}},
        {"chan priority c[1][i] < d;",
         PART_DECLARATION,
         {"exprId(c)", "exprNar(1)", "exprArray()", "exprId(i)", "exprArray()", "chanPriority()",
          "incChanPriority()", "exprId(d)", "chanPriority()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// Both "=" and ":=" are accepted. The number in instantiationBegin counts the parameters of the
// new name, and instantiationEnd repeats it and adds the number of arguments: "P2(int i) = P(i,
// 2)" gives 1 and then 2. Parameters are announced before the begin call and arguments between the
// two calls. Empty text must parse with no calls at all, and an instantiation may also follow
// ordinary declarations.
TEST(DeclarationGrammar, InstantiationsAreDeclarationsInTheNewSyntax) {
    const GrammarCase cases[] = {
        {"P2(int i) = P(i, 2); Q := R();",
         PART_INSTANTIATION,
         {"typeInt(0)", "declParameter(i,0)", "instantiationBegin(P2,1,P)", "exprId(i)",
          "exprNar(2)", "instantiationEnd(P2,1,P,2)", "instantiationBegin(Q,0,R)",
          "instantiationEnd(Q,0,R,0)"}},
        {"", PART_INSTANTIATION, {}},
        {"", PART_DECLARATION, {}},
        {"int x; S() = T();",
         PART_DECLARATION,
         {"typeInt(0)", "typeDuplicate()", "declVar(x,0)", "typePop()", "instantiationBegin(S,0,T)",
          "instantiationEnd(S,0,T,0)"}},
    };
    EXPECT_GRAMMAR_CASES(cases);

    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "P2(int i) = P(i, 2);", PART_INSTANTIATION));
    // The opening call reaches up to and including the name being instantiated, 0 to 13; the
    // closing call covers everything through the semicolon, 0 to 20.
    EXPECT_EQ("0-13", builder.rangeOf("instantiationBegin(P2,1,P)"));
    EXPECT_EQ("0-20", builder.rangeOf("instantiationEnd(P2,1,P,2)"));
}

// Each parameter brings its own type, so there is no typeDuplicate and typePop pair as there is
// for the local clock. A reference mark combines with any prefix shown here: "urgent chan &c"
// gives prefix 2 on the type and 1 on the parameter.
TEST(DeclarationGrammar, ParametersAndLocalDeclarations) {
    const GrammarCase cases[] = {
        {"int &a, const int b[2], urgent chan &c",
         PART_PARAMETERS,
         {"typeInt(0)", "declParameter(a,1)", "typeInt(1)", "exprNar(2)", "typeArrayOfSize(0)",
          "declParameter(b,0)", "typeChannel(2)", "declParameter(c,1)"}},
        {"clock x; int f() { return 1; }",
         PART_LOCAL_DECL,
         {"typeClock()", "typeDuplicate()", "declVar(x,0)", "typePop()", "typeInt(0)",
          "declFuncBegin(f)", "exprNar(1)", "returnStatement(1)", "declFuncEnd()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

}  // namespace
