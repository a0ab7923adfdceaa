// The predicates and compatibility rules the checks share.

#include <gtest/gtest.h>

#include "check_support.h"
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO::testing {
namespace {

type_t prim(kind_t kind) {
    return type_t::createPrimitive(kind);
}

// Invents one label per field, as createRecord takes both lists side by side: two fields become f0
// and f1, and no fields give the empty record.
type_t record(const std::vector<type_t>& fields) {
    std::vector<std::string> names;
    for (size_t i = 0; i < fields.size(); ++i)
        names.push_back(std::string("f").append(std::to_string(i)));
    return type_t::createRecord(fields, names);
}

// Both bounds belong to the range and are stored as constant expressions, so range(TYPE_INT, 0, 3)
// stands for int[0,3] with four values.
type_t range(kind_t base, int32_t lower, int32_t upper) {
    return type_t::createRange(prim(base), expression_t::createConstant(lower),
                               expression_t::createConstant(upper));
}

// The size of an array is itself a type, the one its indices come from. int[0,1] gives the indices
// 0 and 1, hence two elements.
type_t arrayOf(const type_t& element) {
    return type_t::createArray(element, range(TYPE_INT, 0, 1));
}

// Constant and modifiable are not opposites. Both ask something of every field of a record, so the
// empty record is both, while a record of one const and one plain int is neither. Returnable is
// narrower than holding a value: a clock, a const int and a function type hold a value but cannot
// be returned.
TEST(StructuralWalks, ConstantModifiableValueAndReturnable) {
    type_t constInt = prim(TYPE_INT).createPrefix(CONSTANT);
    // One instance serves every row, so an answer remembered for one type would be caught if it
    // were given for a different one.
    ModifiableTypes remembered;
    struct Case {
        const char* name;
        type_t type;
        // The last four columns of each row follow this order.
        bool constant, modifiable, holdsValue, returnable;
    };
    for (const Case& row : std::vector<Case>{
             {"int", range(TYPE_INT, 0, 3), false, true, true, true},
             {"const int", constInt, true, false, true, false},
             {"const int[0,3]", range(TYPE_INT, 0, 3).createPrefix(CONSTANT), true, false, true,
              false},
             {"array of const int", arrayOf(constInt), true, false, true, false},
             {"empty record", record({}), true, true, true, true},
             {"record of const and plain", record({constInt, prim(TYPE_INT)}), false, false, true,
              false},
             {"named record of int and bool",
              record({prim(TYPE_INT), prim(TYPE_BOOL)}).createLabel("R"), false, true, true, true},
             {"scalar set", range(TYPE_SCALAR, 0, 2).createLabel("#scalarset0"), false, true, true,
              true},
             {"array of records of clocks", arrayOf(record({prim(TYPE_CLOCK)})), false, true, true,
              false},
             {"clock", prim(TYPE_CLOCK), false, true, true, false},
             {"channel", prim(TYPE_CHANNEL), false, true, false, false},
             {"void", prim(TYPE_VOID), false, true, false, false},
             {"location", prim(TYPE_LOCATION), false, true, false, false},
             {"function returning int", type_t::createFunction(prim(TYPE_INT), {}, {}), false, true,
              true, false},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(typeIsConstant(row.type), row.constant);
        EXPECT_EQ(typeIsModifiable(row.type), row.modifiable);
        // The remembering form answers alike, asked first and again.
        EXPECT_EQ(remembered(row.type), row.modifiable);
        EXPECT_EQ(remembered(row.type), row.modifiable);
        EXPECT_EQ(typeHoldsValue(row.type), row.holdsValue);
        EXPECT_EQ(typeIsReturnable(row.type), row.returnable);
    }
    // Urgent is class 0, broadcast 1 and a plain channel 2. A channel with both prefixes counts as
    // urgent, so the urgent test has to come before the broadcast one.
    EXPECT_EQ(channelClass(prim(TYPE_CHANNEL).createPrefix(TYPE_URGENT)), 0);
    EXPECT_EQ(channelClass(prim(TYPE_CHANNEL).createPrefix(TYPE_BROADCAST)), 1);
    EXPECT_EQ(
        channelClass(prim(TYPE_CHANNEL).createPrefix(TYPE_URGENT).createPrefix(TYPE_BROADCAST)), 0);
    EXPECT_EQ(channelClass(prim(TYPE_CHANNEL)), 2);
}

// Many of these differ in just one respect. s1 and s2 share the set named S, while t1 has a set of
// its own with the same size. q1 has the same field as R without being an R. arrN and arr2 both
// have two elements, but one size is written N and the other 2; arr4 and arr22 differ in the same
// way. readG, twice and setG read a global, use only their parameter and write a global.
const char* const kDeclarations = R"(
typedef scalar[3] S; S s1, s2; scalar[3] t1; meta S ms;
typedef struct { int a; } R; R r1, r2; struct { int a; } q1; const R cr = {1};
int[0,5] i5a, i5b; int[0,6] i6; bool bb; int plain; clock x;
const int N = 2; int arrN[N]; int arr2[2]; int arr2b[2]; int i; int arr4[4]; int arr22[2 + 2];
urgent chan uc; chan pc; broadcast chan bc1, bc2;
int g; int readG() { return g; } int twice(int p) { return 2 * p; }
bool setG() { g = 1; return true; }
)";

// Each row puts one question to one pair of declared types. For an assignment, a is the target and
// b the source, and the order matters: the clock x accepts the integer i5a, but i5a does not
// accept x. The rules also disagree about the same pair: r1 may be assigned from cr although the
// two are not equality compatible, and x with x fits an inline if but not an equality.
TEST(CompatibilityRules, OnDeclaredTypes) {
    CheckedModel model = checkDeclarations(kDeclarations);
    ASSERT_TRUE(model.accepted) << ::testing::PrintToString(model.errors());
    TypeChecker checker(model.system.get());
    enum Rule { SAME_SCALAR, EQUALITY, ASSIGNMENT, IDENTICAL, INLINE_IF };
    struct Case {
        Rule rule;
        const char* a;
        const char* b;
        bool expected;
    };
    // IDENTICAL looks at the bounds, so int[0,5] and int[0,6] differ, whereas an inline if even
    // accepts a ranged int beside a bool. Channels in an inline if must agree in kind: urgent uc
    // does not go with plain pc, but two broadcast channels do.
    for (const Case& row : std::vector<Case>{
             {SAME_SCALAR, "s1", "s2", true},
             {SAME_SCALAR, "s1", "t1", false},
             {SAME_SCALAR, "s1", "ms", true},
             {SAME_SCALAR, "t1", "t1", true},
             {EQUALITY, "i5a", "bb", true},
             {EQUALITY, "r1", "r2", true},
             {EQUALITY, "r1", "q1", false},
             {EQUALITY, "cr", "r1", false},
             {EQUALITY, "s1", "t1", false},
             {EQUALITY, "arr2", "arr2b", true},
             {EQUALITY, "x", "x", false},
             {ASSIGNMENT, "r1", "cr", true},
             {ASSIGNMENT, "x", "i5a", true},
             {ASSIGNMENT, "i5a", "x", false},
             {ASSIGNMENT, "arr2", "arr2b", true},
             {ASSIGNMENT, "arrN", "arr2", false},  // sizes are compared as written
             {ASSIGNMENT, "arr4", "arr22", false},
             {ASSIGNMENT, "s1", "t1", false},
             {IDENTICAL, "i5a", "i5b", true},
             {IDENTICAL, "i5a", "i6", false},
             {IDENTICAL, "i5a", "bb", false},
             {IDENTICAL, "bb", "bb", true},
             {IDENTICAL, "r1", "r2", true},
             {INLINE_IF, "uc", "pc", false},
             {INLINE_IF, "bc1", "bc2", true},
             {INLINE_IF, "pc", "pc", true},
             {INLINE_IF, "i5a", "bb", true},
             {INLINE_IF, "x", "x", true},
             {INLINE_IF, "x", "i5a", false},
         }) {
        // The rule appears as its position in the enum, counted from 0, so a failing "x i5a rule
        // 4" is an INLINE_IF row.
        SCOPED_TRACE(std::string(row.a) + " " + row.b + " rule " + std::to_string(row.rule));
        type_t a = model.symbol(row.a).getType();
        type_t b = model.symbol(row.b).getType();
        switch (row.rule) {
            case SAME_SCALAR:
                EXPECT_EQ(sameScalarSet(a, b), row.expected);
                break;
            case EQUALITY:
                EXPECT_EQ(checker.equalityCompatible(a, b), row.expected);
                break;
            case ASSIGNMENT:
                EXPECT_EQ(checker.assignmentCompatible(a, b), row.expected);
                break;
            case IDENTICAL:
                EXPECT_EQ(checker.identicalTypes(a, b), row.expected);
                break;
            case INLINE_IF:
                EXPECT_EQ(checker.inlineIfCompatible(a, b), row.expected);
                break;
        }
    }
}

// A fixed left value is a place known without looking at the state: arr2[N] is one because N is
// constant, arr2[i] is a left value only. An inline if is a place when its branches have identical
// types, so i5a with i5b qualifies and i5a with i6 does not. "i = 1" and "++i" denote the variable
// they write, but "i++" does not. Computable calls may use their arguments, as twice(N) does, but
// not a global, as readG() does.
TEST(ExpressionRules, LeftValuesSideEffectsAndComputability) {
    CheckedModel model = checkDeclarations(kDeclarations);
    ASSERT_TRUE(model.accepted);
    TypeChecker checker(model.system.get());
    struct Case {
        const char* text;
        bool leftValue, fixedLeftValue, noSideEffect, computable;
    };
    for (const Case& row : std::vector<Case>{
             {"i", true, true, true, false},
             {"N", false, false, true, true},
             {"bb ? i5a : i5b", true, false, true, false},
             {"bb ? i5a : i6", false, false, true, false},
             {"arr2[i]", true, false, true, false},
             {"arr2[N]", true, true, true, false},
             {"r1.a", true, true, true, false},
             {"i = 1", true, true, false, false},
             {"++i", true, true, false, false},
             {"i++", false, false, false, false},
             {"N * 2 + 1", false, false, true, true},
             {"twice(N)", false, false, true, true},
             {"readG() + 1", false, false, true, false},
             {"setG()", false, false, false, false},
             {"forall (q : int[0,1]) arr2[q] > 0", false, false, true, false},
         }) {
        SCOPED_TRACE(row.text);
        // The questions go straight to the parsed tree, with no check run on it first.
        expression_t e = parseUnchecked(*model.system, row.text);
        EXPECT_EQ(checker.isLeftValue(e), row.leftValue);
        EXPECT_EQ(checker.isFixedLeftValue(e), row.fixedLeftValue);
        EXPECT_EQ(checker.hasNoSideEffect(e), row.noSideEffect);
        EXPECT_EQ(checker.isCompileTimeComputable(e), row.computable);
    }
}

// Persistence is tested by writing: an assignment counts as a side effect just when its target
// belongs to the model's state. Being computable is a separate matter, and fp and fl, which exist
// only during a call, are neither. A const reference is not computable either: crp is bound to v,
// which can change, while the by-value const cp is fixed.
TEST(ExpressionRules, WhatLivesInTheStateAndWhatIsKnownBeforeIt) {
    CheckedModel model = checkModel(
        "const int k = 1; int v;\n"
        "process T(const int cp, int vp, int &rp, const int &crp) {\n"
        "  int local; void f(int fp) { int fl; fl = fp; } state A; init A; }\n"
        "P = T(1, 1, v, v); system P;");
    TypeChecker checker(model.system.get());
    template_t& templ = model.system->getTemplates().front();
    function_t& f = templ.functions.front();
    // Searches from the body of f, the innermost scope, so one lookup reaches the function's
    // names, the template's and the globals. An unknown name is recorded with ADD_FAILURE, because
    // the fatal gtest assertions cannot be used in a function that returns a value.
    auto lookup = [&](const std::string& name) {
        symbol_t found;
        if (!f.body->frame.resolve(name, found)) ADD_FAILURE() << name;
        return found;
    };
    struct Case {
        const char* name;
        bool persistent, computable;
    };
    for (const Case& row : std::vector<Case>{
             {"k", false, true},
             {"v", true, false},
             {"cp", false, true},
             {"vp", true, false},
             {"rp", true, false},
             {"crp", true, false},
             {"local", true, false},
             {"fp", false, false},
             {"fl", false, false},
         }) {
        SCOPED_TRACE(row.name);
        expression_t id = expression_t::createIdentifier(lookup(row.name));
        // Built by hand so that the same assignment can be tried on every symbol, even the
        // constants k and cp, where it must not count as a side effect.
        expression_t write =
            expression_t::createBinary(ASSIGN, id, expression_t::createConstant(0));
        EXPECT_EQ(!checker.hasNoSideEffect(write), row.persistent);
        EXPECT_EQ(checker.isCompileTimeComputable(id), row.computable);
    }
}

}  // namespace
}  // namespace QAMO::testing
