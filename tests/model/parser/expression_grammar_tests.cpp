/*
 * Checks which builder operations the parser hands over for expressions, labels and query lists,
 * and in what order. A table case parses a short text into a fresh RecordingBuilder and compares
 * the recorded calls with a list in postfix order: operands come before the operator that combines
 * them, so the list shows precedence and grouping without a tree. Further tests look at the source
 * ranges attached to the calls and at the entry points that read from a FILE stream. The table
 * entries here leave newSyntax at its default of true.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/parser/parser.h"
#include "parse_helpers.h"

namespace {

using QAMO::PART_ASSIGNMENT;
using QAMO::PART_EXPRESSION;
using QAMO::PART_GUARD;
using QAMO::PART_INVARIANT;
using QAMO::PART_PROPERTY;
using QAMO::testing::GrammarCase;
using QAMO::testing::parseWith;
using QAMO::testing::RecordingBuilder;
using Calls = std::vector<std::string>;

// An index is handed over before exprArray(), while a field name travels inside exprDot() itself.
// A function call is bracketed by exprCallBegin() and exprCallEnd(n), where n counts the
// arguments: 2 for f(a, b) and 0 for f(). Parentheses leave no trace, and nested quantifiers close
// in the reverse order of their opening.
TEST(ExpressionGrammar, Operands) {
    const GrammarCase cases[] = {
        {"f(a, b)",
         PART_EXPRESSION,
         {"exprId(f)", "exprCallBegin()", "exprId(a)", "exprId(b)", "exprCallEnd(2)"}},
        {"f()", PART_EXPRESSION, {"exprId(f)", "exprCallBegin()", "exprCallEnd(0)"}},
        {"a[i].s[2]",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(i)", "exprArray()", "exprDot(s)", "exprNar(2)", "exprArray()"}},
        {"x' == 2",
         PART_EXPRESSION,
         {"exprId(x)", "exprUnary(RATE)", "exprNar(2)", "exprBinary(EQ)"}},
        {"++a + b--",
         PART_EXPRESSION,
         {"exprId(a)", "exprPreIncrement()", "exprId(b)", "exprPostDecrement()",
          "exprBinary(PLUS)"}},
        {"(true)", PART_EXPRESSION, {"exprTrue()"}},
        {"forall (i : int[0,3]) exists (j : T) a[i] == j",
         PART_EXPRESSION,
         {"exprNar(0)", "exprNar(3)", "typeBoundedInt(0)", "exprForAllBegin(i)", "typeName(0,T)",
          "exprExistsBegin(j)", "exprId(a)", "exprId(i)", "exprArray()", "exprId(j)",
          "exprBinary(EQ)", "exprExistsEnd(j)", "exprForAllEnd(i)"}},
    };
    for (const GrammarCase& c : cases) {
        // Adds the parsed text to failure messages, which would otherwise not tell which table
        // entry failed.
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        // T has to be known before parsing starts, because isType() answers from typeNames and one
        // case uses T as the type of j. EXPECT_GRAMMAR_CASES creates a builder with no names in
        // it, so it cannot run this table.
        builder.typeNames.insert("T");
        EXPECT_EQ(0, parseWith(builder, c.text, c.part));
        // Errors and warnings are recorded among the texts, so an unexpected message fails this
        // comparison even when the parser returned 0.
        EXPECT_EQ(c.calls, builder.texts());
    }
}

// The place of an operator call in the list shows how tightly it binds. There is no separate kind
// for imply: a imply b arrives as NOT a, b, OR. It shares its level with or and groups to the
// left, so a imply b or c is (a imply b) or c. The two negations differ: !a == b negates a alone,
// not a == b the whole comparison. Assignment and ?: group to the right, subtraction to the left.
TEST(ExpressionGrammar, Precedence) {
    const GrammarCase cases[] = {
        {"-a * b + c",
         PART_EXPRESSION,
         {"exprId(a)", "exprUnary(MINUS)", "exprId(b)", "exprBinary(MULT)", "exprId(c)",
          "exprBinary(PLUS)"}},
        {"a = b = 0",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprNar(0)", "exprAssignment(ASSIGN)",
          "exprAssignment(ASSIGN)"}},
        {"a ? b : c ? d : e",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprId(d)", "exprId(e)", "exprInlineIf()",
          "exprInlineIf()"}},
        {"a imply b",
         PART_EXPRESSION,
         {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(OR)"}},
        {"a imply b or c",
         PART_EXPRESSION,
         {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(OR)", "exprId(c)",
          "exprBinary(OR)"}},
        {"a or b imply c",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprBinary(OR)", "exprUnary(NOT)", "exprId(c)",
          "exprBinary(OR)"}},
        {"not a and b",
         PART_EXPRESSION,
         {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(AND)"}},
        {"not a == b",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprBinary(EQ)", "exprUnary(NOT)"}},
        {"!a == b",
         PART_EXPRESSION,
         {"exprId(a)", "exprUnary(NOT)", "exprId(b)", "exprBinary(EQ)"}},
        {"a < b == c",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprBinary(LT)", "exprId(c)", "exprBinary(EQ)"}},
        {"a & b == c",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprBinary(EQ)", "exprBinary(BIT_AND)"}},
        {"a <? b << c",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprBinary(BIT_LSHIFT)", "exprBinary(MIN)"}},
        {"forall (i : T) p(i) imply q",
         PART_EXPRESSION,
         {"typeName(0,T)", "exprForAllBegin(i)", "exprId(p)", "exprCallBegin()", "exprId(i)",
          "exprCallEnd(1)", "exprUnary(NOT)", "exprId(q)", "exprBinary(OR)", "exprForAllEnd(i)"}},
        {"a || b && c | d ^ e & f",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprId(d)", "exprId(e)", "exprId(f)",
          "exprBinary(BIT_AND)", "exprBinary(BIT_XOR)", "exprBinary(BIT_OR)", "exprBinary(AND)",
          "exprBinary(OR)"}},
        {"a - b - c % d",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprBinary(MINUS)", "exprId(c)", "exprId(d)",
          "exprBinary(MOD)", "exprBinary(MINUS)"}},
        {"a += b ? c : d",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprId(c)", "exprId(d)", "exprInlineIf()",
          "exprAssignment(ASSPLUS)"}},
        {"b ? x = 1 : y",
         PART_EXPRESSION,
         {"exprId(b)", "exprId(x)", "exprNar(1)", "exprAssignment(ASSIGN)", "exprId(y)",
          "exprInlineIf()"}},
        {"-a++", PART_EXPRESSION, {"exprId(a)", "exprPostIncrement()", "exprUnary(MINUS)"}},
        {"a and b or c and d",
         PART_EXPRESSION,
         {"exprId(a)", "exprId(b)", "exprBinary(AND)", "exprId(c)", "exprId(d)", "exprBinary(AND)",
          "exprBinary(OR)"}},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingBuilder builder;
        // Needed by the forall case, which names T as the type of i.
        builder.typeNames.insert("T");
        EXPECT_EQ(0, parseWith(builder, c.text, c.part));
        EXPECT_EQ(c.calls, builder.texts());
    }
}

// Both = and := give ASSIGN, so the recorded call does not show which spelling was used.
TEST(ExpressionGrammar, AssignmentOperators) {
    const std::pair<const char*, const char*> operators[] = {
        {"=", "ASSIGN"},   {":=", "ASSIGN"}, {"+=", "ASSPLUS"},    {"-=", "ASSMINUS"},
        {"*=", "ASSMULT"}, {"/=", "ASSDIV"}, {"%=", "ASSMOD"},     {"&=", "ASSAND"},
        {"|=", "ASSOR"},   {"^=", "ASSXOR"}, {"<<=", "ASSLSHIFT"}, {">>=", "ASSRSHIFT"},
    };
    for (const auto& [text, name] : operators) {
        SCOPED_TRACE(text);
        RecordingBuilder builder;
        EXPECT_EQ(0, parseWith(builder, std::string("a ") + text + " 1", PART_EXPRESSION));
        // The kind is turned into its name by kindName(); a kind absent from the table there would
        // appear as a number and fail here.
        EXPECT_EQ((Calls{"exprId(a)", "exprNar(1)", std::string("exprAssignment(") + name + ")"}),
                  builder.texts());
    }
}

// Ranges are character offsets with an exclusive end. The call f(b) fills offsets 8 to 12, which
// exprCallEnd(1) carries, while exprCallBegin() covers only "f(" at 8-10. The final OR has the
// empty range 7-7, just behind the word imply, and does not span its operands.
TEST(ExpressionGrammar, ExpressionRanges) {
    RecordingBuilder builder;
    ASSERT_EQ(0, parseWith(builder, "a imply f(b)", PART_EXPRESSION));
    EXPECT_EQ((Calls{"exprId(a)@0-1", "exprUnary(NOT)@0-1", "exprId(f)@8-9", "exprCallBegin()@8-10",
                     "exprId(b)@10-11", "exprCallEnd(1)@8-12", "exprBinary(OR)@7-7"}),
              builder.textsWithRanges());
}

// The part decides how a label is closed: a guard ends with procGuard(), an update with
// procUpdate(), and an invariant only leaves its expression. Updates joined by commas are folded
// with exprComma() into one expression before the single procUpdate().
TEST(ExpressionGrammar, LabelParts) {
    const GrammarCase cases[] = {
        {"x < 5", PART_GUARD, {"exprId(x)", "exprNar(5)", "exprBinary(LT)", "procGuard()"}},
        {"x <= 3", PART_INVARIANT, {"exprId(x)", "exprNar(3)", "exprBinary(LEQ)"}},
        {"x = 0, y = 1",
         PART_ASSIGNMENT,
         {"exprId(x)", "exprNar(0)", "exprAssignment(ASSIGN)", "exprId(y)", "exprNar(1)",
          "exprAssignment(ASSIGN)", "exprComma()", "procUpdate()"}},
    };
    EXPECT_GRAMMAR_CASES(cases);
}

// Line breaks separate queries, and blank lines or an empty text produce no calls. The property()
// call follows its expressions, so a --> b records both operands first and LEADSTO last.
TEST(ExpressionGrammar, Properties) {
    const GrammarCase cases[] = {
        {"E<> P.s\n\na --> b",
         PART_PROPERTY,
         {"exprId(P)", "exprDot(s)", "property(EF)", "exprId(a)", "exprId(b)",
          "property(LEADSTO)"}},
        {"", PART_PROPERTY, {}},
        {"\n\n", PART_PROPERTY, {}},
        {"A[] forall (i : int[0,2]) a[i]\nE[] x > 1\nA<> deadlock\n",
         PART_PROPERTY,
         {"exprNar(0)", "exprNar(2)", "typeBoundedInt(0)", "exprForAllBegin(i)", "exprId(a)",
          "exprId(i)", "exprArray()", "exprForAllEnd(i)", "property(AG)", "exprId(x)", "exprNar(1)",
          "exprBinary(GT)", "property(EG)", "exprDeadlock()", "property(AF)"}},
    };
    EXPECT_GRAMMAR_CASES(cases);

    // The last query needs no line break after it.
    RecordingBuilder builder;
    ASSERT_EQ(0, QAMO::parsePropertyString("E<> a\nA[] b", &builder));
    EXPECT_EQ((Calls{"exprId(a)", "property(EF)", "exprId(b)", "property(AG)"}), builder.texts());
}

TEST(ExpressionGrammar, PropertiesFromAStream) {
    FILE* stream = tmpfile();
    ASSERT_NE(nullptr, stream);
    std::string text = "E<> a and b\n";
    for (int i = 0; i < 3000; ++i) text += "A[] x" + std::to_string(i) + " < 10\n";
    fputs(text.c_str(), stream);
    // Writing left the file position at the end, so without this the parser would find nothing to
    // read.
    rewind(stream);
    RecordingBuilder builder;
    EXPECT_EQ(0, QAMO::parsePropertyStream(stream, &builder));
    fclose(stream);
    // The first query gives 4 calls (two identifiers, AND, EF) and each of the 3000 others gives 4
    // (identifier, number, LT, AG), 12004 in all. This is an ASSERT because the next line reads
    // index 4 + 2999 * 4 = 12000, which must exist.
    ASSERT_EQ(4 + 3000u * 4, builder.calls.size());
    EXPECT_EQ("exprId(x2999)", builder.texts()[4 + 2999 * 4]);
}

TEST(ExpressionGrammar, WholeModelFromAStream) {
    FILE* stream = tmpfile();
    ASSERT_NE(nullptr, stream);
    fputs("int x;\nsystem P;\n", stream);
    rewind(stream);
    RecordingBuilder builder;
    EXPECT_EQ(0, QAMO::parseModelStream(stream, &builder, true));
    fclose(stream);
    EXPECT_EQ((Calls{"typeInt(0)", "typeDuplicate()", "declVar(x,0)", "typePop()", "process(P)",
                     "done()"}),
              builder.texts());
    // The builder is reused, so these calls land behind the earlier ones; only the return value is
    // checked.
    EXPECT_EQ(0, QAMO::parseModelText("system P;", &builder, true));
}

}  // namespace
