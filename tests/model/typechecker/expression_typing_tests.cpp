// Typing of expressions: the class each operator gives, and where an ill-typed
// expression is reported.

#include <gtest/gtest.h>

#include "check_support.h"
#include "model/typechecker/type_checker.h"

namespace QAMO::testing {
namespace {

// Types single expressions against one fixed set of declarations and compares three results with a
// table row: the checker's verdict, the class of the type left on the expression, and the errors
// in order. The tests hold the tables, and a shared helper runs one row: it builds a model, parses
// the text, checks the expression and then reads the outcome. That order matters, because the type
// and the error list tell something only after the check. The last test has no table and checks
// one expression twice.
const char* const kDeclarations = R"(
clock x, y;
int i, j;
bool b;
chan c;
urgent chan uc;
const int k = 3;
int n;
int a[3];
typedef scalar[3] S;
S s1, s2;
scalar[3] t1;
int sa[S];
struct { int f; bool g; } r;
int g;
bool setG() { g = 1; return true; }
void nothing() { }
int inc(int &v) { v++; return v; }
int pick(int v) { return v; }
)";

// Verdict, type and errors are compared separately because none follows from another: k += 1
// passes and still reports an error, while i = x fails and still has the class int.
struct Case {
    const char* text;
    bool ok;
    const char* type;  // the class of the expression's type afterwards
    std::vector<std::string> errors;
};

// The expression is checked on its own, so the result of the check itself is
// seen, not only what the model's lists say.
void expectTyping(const Case& row) {
    SCOPED_TRACE(row.text);
    // The error list belongs to the model and is compared in full below, so a model shared between
    // rows would carry the errors of one row into the next.
    CheckedModel model = checkDeclarations(kDeclarations);
    // A failure here ends this row only: ASSERT returns from this function, and the loop in the
    // calling test goes on.
    ASSERT_TRUE(model.accepted) << ::testing::PrintToString(model.errors());
    expression_t e = parseUnchecked(*model.system, row.text);
    ASSERT_FALSE(e.empty());
    TypeChecker checker(model.system.get());
    EXPECT_EQ(checker.typeCheckExpression(e), row.ok);
    EXPECT_EQ(typeClass(e), row.type);
    EXPECT_EQ(describeAll(model.system->getErrors(), row.text), row.errors);
    // Rows have no field for warnings, so a single warning fails the row.
    EXPECT_TRUE(model.system->getWarnings().empty());
}

// A number may be added to a clock on either side but only subtracted from it, so 1 - x is
// refused. 1 - (x - y) is fine, as it equals 1 + (y - x), again a difference. A boolean passes as
// an integer beside i but not beside a clock, hence i + b against x + b.
TEST(ExpressionTyping, ArithmeticOnIntegersClocksAndDifferences) {
    for (const Case& row : std::vector<Case>{
             {"i + j", true, "int", {}},
             {"i + b", true, "int", {}},
             {"x + 1", true, "clock", {}},
             {"1 + x", true, "clock", {}},
             {"x + b", false, "none", {"Type error @ x + b"}},
             {"x - y", true, "diff", {}},
             {"x - 1", true, "clock", {}},
             {"1 - x", false, "none", {"Type error @ 1 - x"}},
             {"(x - y) + 1", true, "diff", {}},
             {"1 - (x - y)", true, "diff", {}},
             {"i * j", true, "int", {}},
             {"i % 2", true, "int", {}},
             {"i << 2", true, "int", {}},
             {"i <? j", true, "int", {}},
             {"x * 2", false, "none", {"Type error @ x * 2"}},
             {"-i", true, "int", {}},
             {"-x", false, "none", {"Type error @ -x"}},
             // An error inside an operand is reported there, never again above.
             {"(x * 2) + i", false, "none", {"Type error @ x * 2"}},
             {"(x * 2) + (c - 1)", false, "none", {"Type error @ x * 2", "Type error @ c - 1"}},
         }) {
        expectTyping(row);
    }
}

// What counts is the bound, not the operator: 5 >= x limits x from above like x <= 5 and is an
// invariant, while 5 <= x is a guard. Between two clocks both directions are invariants, since x >
// y means y - x < 0. s1 and t1 do not compare, although both sets have three elements, because
// each scalar[3] is a set of its own.
TEST(ExpressionTyping, ComparisonsGiveTheClassOfTheirClockBound) {
    for (const Case& row : std::vector<Case>{
             {"i < j", true, "bool", {}},
             {"x <= 5", true, "invariant", {}},
             {"5 >= x", true, "invariant", {}},
             {"x >= 5", true, "guard", {}},
             {"5 <= x", true, "guard", {}},
             {"x < y", true, "invariant", {}},
             {"x > y", true, "invariant", {}},
             {"x - y < 3", true, "invariant", {}},
             {"3 > x - y", true, "invariant", {}},
             {"x == 5", true, "guard", {}},
             {"x == y", true, "guard", {}},
             {"x != 5", true, "constraint", {}},
             {"x - y == 1", true, "guard", {}},
             {"x < b", false, "none", {"Type error @ x < b"}},
             {"c == c", false, "none", {"Type error @ c == c"}},
             {"i == b", true, "bool", {}},
             {"s1 == s2", true, "bool", {}},
             {"s1 == t1", false, "none", {"Type error @ s1 == t1"}},
             {"r == r", true, "bool", {}},
             {"a == a", true, "bool", {}},
         }) {
        expectTyping(row);
    }
}

// A conjunction takes the weaker class of its sides, in the order invariant, guard, constraint: x
// > 5 && y < 3 is a guard. A disjunction is not symmetric: b || x < 5 keeps the invariant because
// its left side is free of clocks, but x < 5 || b is only a constraint.
TEST(ExpressionTyping, ConjunctionsDisjunctionsAndNegations) {
    for (const Case& row : std::vector<Case>{
             {"b && i", true, "bool", {}},
             {"x < 5 && y < 3", true, "invariant", {}},
             {"x > 5 && y < 3", true, "guard", {}},
             {"x != 1 && b", true, "constraint", {}},
             {"x < 5 || y < 3", true, "constraint", {}},
             {"b || x < 5", true, "invariant", {}},
             {"x < 5 || b", true, "constraint", {}},
             {"b || x > 5", true, "guard", {}},
             {"b && c", false, "none", {"Type error @ b && c"}},
             {"!b", true, "bool", {}},
             {"!(x < 5)", true, "constraint", {}},
             {"!c", false, "none", {"Type error @ !c"}},
             {"not b", true, "bool", {}},
             {"x' == 2", false, "none", {"Type error @ x'"}},
         }) {
        expectTyping(row);
    }
}

// The result has the class of the left side, so i = b is an int. Related operators differ in
// strictness: k += 1 returns true and k -= 1 returns false with the same error, so the verdict
// alone does not show whether something was reported.
TEST(ExpressionTyping, AssignmentsAndIncrements) {
    for (const Case& row : std::vector<Case>{
             {"i = j", true, "int", {}},
             {"i = b", true, "int", {}},
             {"x = 1", true, "clock", {}},
             {"i = x", false, "int", {"Incompatible types @ i = x"}},
             {"k = 1", false, "int", {"Left hand side value expected @ k"}},
             {"5 = i", false, "int", {"Left hand side value expected @ 5"}},
             {"r = r", true, "struct", {}},
             // += reports and still types the expression.
             {"k += 1", true, "int", {"Left hand side value expected @ k"}},
             {"b += 1",
              true,
              "bool",
              {"Increment operator can only be used for integer and cost variables. @ b += 1"}},
             {"i += x",
              true,
              "int",
              {"Increment operator can only be used for integer and cost variables. @ i += x"}},
             {"k -= 1", false, "int", {"Left hand side value expected @ k"}},
             {"b *= 2", true, "bool", {}},
             {"x -= 1",
              false,
              "clock",
              {"Non-integer types must use regular assignment operator @ x -= 1"}},
             {"i <<= 1", true, "int", {}},
             {"i++", true, "int", {}},
             {"--i", true, "int", {}},
             {"b++", false, "none", {"Integer expected @ b++"}},
             {"5++", false, "none", {"Left hand side value expected @ 5"}},
             {"k--", false, "none", {"Left hand side value expected @ k"}},
             {"a[1]++", true, "int", {}},
         }) {
        expectTyping(row);
    }
}

// c and uc share the class channel and still do not mix in a conditional, so equal classes are not
// enough. A failed call on its own keeps the class int, but in pick(c) + pick(x) the sum stays
// untyped; both operands are checked before it gives up, which yields two errors.
TEST(ExpressionTyping, ElementsFieldsConditionalsAndCalls) {
    for (const Case& row : std::vector<Case>{
             {"a[i]", true, "int", {}},
             {"a[b]", true, "int", {}},
             {"i[0]", false, "none", {"Array expected @ i"}},
             {"sa[s1]", true, "int", {}},
             {"sa[t1]", false, "int", {"Incompatible type @ t1"}},
             // An integer index into a scalar-set array is reported, yet typed.
             {"sa[i]", true, "int", {"Incompatible type @ i"}},
             {"a[s1]", true, "int", {"Incompatible type @ s1"}},
             {"r.f", true, "int", {}},
             {"r.g && b", true, "bool", {}},
             {"b ? i : j", true, "int", {}},
             {"b ? x : y", true, "clock", {}},
             {"x ? 1 : 2",
              false,
              "int",
              {"First argument of inline if must be an integer @ x ? 1 : 2"}},
             {"b ? i : c", false, "int", {"Incompatible arguments to inline if @ b ? i : c"}},
             {"b ? c : uc", false, "channel", {"Incompatible arguments to inline if @ b ? c : uc"}},
             {"b ? c : c", true, "channel", {}},
             {"nothing()", true, "void", {}},
             {"setG()", true, "bool", {}},
             {"inc(i)", true, "int", {}},
             {"inc(k)", false, "int", {"Reference parameter requires left value argument @ k"}},
             {"pick(true)", true, "int", {}},
             {"pick(c)", false, "int", {"Incompatible argument @ c"}},
             {"pick(c) + pick(x)",
              false,
              "none",
              {"Incompatible argument @ c", "Incompatible argument @ x"}},
         }) {
        expectTyping(row);
    }
}

// A forall acts as a conjunction over the values of q: x < q stands for x < 0 && x < 1 && x < 2,
// which is an invariant. An exists acts as a disjunction, and clock bounds joined by || are only a
// constraint.
TEST(ExpressionTyping, Quantifiers) {
    for (const Case& row : std::vector<Case>{
             {"forall (q : int[0,2]) a[q] > 0", true, "bool", {}},
             {"forall (q : int[0,2]) x < q", true, "invariant", {}},
             {"forall (q : int[0,2]) x > q", true, "guard", {}},
             {"forall (q : int[0,2]) x != q", true, "constraint", {}},
             {"exists (q : int[0,2]) x < q", true, "constraint", {}},
             {"exists (q : S) sa[q] == 0", true, "bool", {}},
             {"forall (q : int[0,2]) c",
              false,
              "none",
              {"Boolean expected @ c", "Type error @ forall (q : int[0,2]) c"}},
             // Reported, but the quantifier is well typed.
             {"forall (q : int[0,2]) setG()",
              true,
              "bool",
              {"Expression must be side effect free @ setG()"}},
             {"forall (q : int[0,n]) a[q] > 0",
              true,
              "bool",
              {"Must be computable at compile time @ n"}},
         }) {
        expectTyping(row);
    }
}

TEST(ExpressionTyping, AWellTypedNodeKeepsItsTypeWhenCheckedAgain) {
    CheckedModel model = checkDeclarations(kDeclarations);
    expression_t e = parseUnchecked(*model.system, "x - y <= 2 && b");
    TypeChecker checker(model.system.get());
    ASSERT_TRUE(checker.typeCheckExpression(e));
    type_t first = e.getType();
    // The nodes now carry the types of the first run; the second run has to arrive at the same
    // classes from there.
    ASSERT_TRUE(checker.typeCheckExpression(e));
    EXPECT_EQ(typeClass(e), "invariant");
    EXPECT_EQ(typeClass(e[0]), "invariant");
    EXPECT_EQ(typeClass(e[0][0]), "diff");
    EXPECT_NE(e.getType(), first);  // a fresh type each time, never shared
    EXPECT_TRUE(model.system->getErrors().empty());
}

}  // namespace
}  // namespace QAMO::testing
