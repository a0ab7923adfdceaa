// Layout of declared values, their initial values, static frames of
// functions, and values computed at compile time.

#include <gtest/gtest.h>

#include <sstream>

#include "compile_fixture.h"
#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/variable_info.h"

namespace compiler_testing {
namespace {

// Completes the model with one bare process. It follows the declarations, so its location takes
// the last row of the table, after the slots of the globals and functions under test.
const std::string kProcess = "\nprocess P() { state A; init A; }\nsystem P;";

// The layout rows of the variable table from `first` on.
std::vector<std::string> rows(const CompiledModel& m, uint32_t first) {
    std::ostringstream out;
    m.compiler->getVariableTable()->print(out);
    std::istringstream lines(out.str());
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);) {
        // std::stoul stops at the first character that is no digit, so a row such as 12:var:...
        // yields its slot number 12, which decides whether the row is kept.
        if (result.size() + first <= m.compiler->getVariableTable()->size() &&
            std::stoul(line) >= first) {
            result.push_back(line);
        }
    }
    return result;
}

TEST(Layout, RecordsArraysAndDefaults) {
    CompiledModel m = compileModel(
        "typedef struct { int[0,3] a; bool b[2]; } R;\n"
        "R one; R four[4]; int[3,7] p; int[-5,5] q; int[-7,-3] r; int m[2][3];\n"
        "bool flag = 5; int s[int[2,5]];" +
        kProcess);
    Symbol* root = m.compiler->getRoot();
    Symbol* one = root->lookup(m.model.global("one"));
    Symbol* four = root->lookup(m.model.global("four"));
    // R needs one slot for a and two for b, so one takes 3 slots and four takes 4 * 3 = 12. The
    // field b starts right behind a, at offset 1.
    EXPECT_EQ(one->size, 3);
    EXPECT_EQ(one->findField(1)->offset, 1);
    EXPECT_EQ(four->size, 12);
    EXPECT_EQ(four->getAbsoluteOffset(), one->getAbsoluteOffset() + 3);
    Symbol* s = root->lookup(m.model.global("s"));
    // For an array the bounds are those of its index range, not of its elements: int[2,5] gives 5
    // - 2 + 1 = 4 slots.
    EXPECT_EQ(std::make_tuple(s->lower, s->upper, s->size), std::make_tuple(2, 5, 4));

    StateHolder state(m.system->getInitialState());
    // Without an initialiser a variable starts at 0 if its range holds 0, as for q, and otherwise
    // at the lower bound: 3 for p, and -7 for r even though -3 is nearer to 0.
    EXPECT_EQ(m.value(state.get(), "p"), 3);
    EXPECT_EQ(m.value(state.get(), "q"), 0);
    EXPECT_EQ(m.value(state.get(), "r"), -7);
    EXPECT_EQ(m.value(state.get(), "flag"), 1);
    // find gives -1 for an unknown name. These are the last elements of their arrays, and s[5]
    // shows that names carry the declared index rather than a position counted from 0.
    EXPECT_GE(VariableInfo::ordinary().find("four[3].b[1]"), 0);
    EXPECT_GE(VariableInfo::ordinary().find("m[1][2]"), 0);
    EXPECT_GE(VariableInfo::ordinary().find("s[5]"), 0);
    const VariableEntry& plain = VariableInfo::ordinary()[VariableInfo::ordinary().find("one.a")];
    EXPECT_EQ(std::make_pair(plain.lower, plain.upper), std::make_pair(0, 3));
}

TEST(Layout, ConstantsMetaVariablesAndLongNames) {
    // Five parts of 60 letters and the four dots between them make a name of 304 characters before
    // the index is added.
    const std::string field(60, 'f');
    CompiledModel m = compileModel(
        "const int K = 7; meta int[0,9] mv = 2;\n"
        "typedef struct { int " +
        field + "[2]; } L1; typedef struct { L1 " + field +
        "; } L2;\n"
        "typedef struct { L2 " +
        field + "; } L3; typedef struct { L3 " + field +
        "; } L4;\n"
        "L4 " +
        field + ";" + kProcess);
    const std::string longName = field + "." + field + "." + field + "." + field + "." + field;
    EXPECT_EQ(VariableInfo::ordinary().find("K"), -1);
    EXPECT_EQ(VariableInfo::ordinary().find("mv"), -1);
    const int32_t meta = VariableInfo::meta().find("mv");
    // Must stop the test on failure: a -1 cast to unsigned below would become a huge index.
    ASSERT_GE(meta, 0);
    EXPECT_EQ(VariableInfo::meta()[static_cast<uint32_t>(meta)].initial, 2);
    // Element names are never cut.
    EXPECT_GE(VariableInfo::ordinary().find(longName + "[1]"), 0);
    // Row 0 belongs to the clock and is left out. In the meta and var rows the bounds are followed
    // by the initial value and then an index, which starts again at 0 for each of the two kinds.
    EXPECT_EQ(rows(m, 1),
              (std::vector<std::string>{
                  "1:const:7", "2:meta:0:9:2:0:mv", "3:var:-32767:32767:0:0:" + longName + "[0]",
                  "4:var:-32767:32767:0:1:" + longName + "[1]", "5:location::A"}));
}

TEST(Layout, FunctionFramesAreStaticSlots) {
    CompiledModel m = compileModel(
        "typedef struct { int f; int g; } R;\n"
        "int fun(int[0,9] x, const int &y) { bool b; int a[3]; R r; for (i : int[1,2]) { b = y > "
        "i; } "
        "return x + y; }\n"
        "int v;\n"
        "int use() { return fun(1, v) + fun(2, 3); }" +
        kProcess);
    // Slots follow the order of declaration: the frame of fun, then v, then the frame of use. The
    // slot of the reference y has no negative values in its range, unlike a plain int. Only fun(2,
    // 3) needs a temporary, since v in the other call already has a slot to refer to.
    EXPECT_EQ(rows(m, 0), (std::vector<std::string>{
                              "0:clock:0:t(0)",
                              "1:const:0",
                              "2:static:-2147483648:2147483647:return",
                              "3:static:0:9:xx",
                              "4:static:0:2147483647:yy",
                              "5:static:0:1:bb",
                              "6:static:-32767:32767:aa[0]",
                              "7:static:-32767:32767:aa[1]",
                              "8:static:-32767:32767:aa[2]",
                              "9:static:-32767:32767:rr.f",
                              "10:static:-32767:32767:rr.g",
                              "11:static:1:2:ii",
                              "12:var:-32767:32767:0:0:v",
                              "13:const:66",  // the entry of use()
                              "14:static:-2147483648:2147483647:return",
                              // Each call site has its result slots; a value
                              // for a reference is kept in a temporary.
                              "15:static:-32767:32767:return return value",
                              "16:static:-2147483648:2147483647:",
                              "17:static:-32767:32767:return return value",
                              "18:location::A",
                          }));
    ExpressionRef use = m.compiler->buildExpression(m.expression("use()"));
    StateHolder state(m.system->getInitialState());
    // Variable 0 is v, the only ordinary variable here. Both calls use the one static frame of
    // fun, so the first sum, 1 + 4, has to survive outside it while the second call computes 2 +
    // 3.
    state->getVariables()[0] = 4;
    EXPECT_EQ(use->evaluate(state.get()), 1 + 4 + 2 + 3);
}

TEST(Layout, ConstantsAreEvaluatedWithoutTrace) {
    CompiledModel m = compileModel("const int A[3] = {1, 2, 3}; int g[2];" + kProcess);
    Compiler& c = *m.compiler;
    // Sizes taken before any evaluation. They are compared again after the one that throws, so a
    // failed evaluation must also leave no code or slots behind.
    const uint32_t code = c.getProgram()->size();
    const uint32_t slots = c.getVariableTable()->size();
    EXPECT_EQ(c.evaluateConstant(m.expression("2 + 3")), 5);
    EXPECT_EQ(c.evaluateConstant(m.expression("A[1] * 10")), 20);
    std::vector<int32_t> words;
    // With false the list receives the contents of the array. With true, as for g below, it
    // receives a single word, the offset where g starts, although g has two elements.
    EXPECT_FALSE(c.evaluateToList(m.expression("A"), words, false));
    EXPECT_EQ(words, (std::vector<int32_t>{1, 2, 3}));
    words.clear();
    EXPECT_TRUE(c.evaluateToList(m.expression("g"), words, true));
    EXPECT_EQ(words,
              std::vector<int32_t>{c.getRoot()->lookup(m.model.global("g"))->getAbsoluteOffset()});
    // A[0] is 1, so the divisor is 1 - 1 = 0.
    EXPECT_THROW(c.evaluateConstant(m.expression("1 / (A[0] - 1)")), CannotEvaluateExpression);
    EXPECT_EQ(c.getProgram()->size(), code);
    EXPECT_EQ(c.getVariableTable()->size(), slots);

    EXPECT_EQ(c.makeConstant(7).get(), c.makeConstant(7).get());
    // The flag is global and has to be set back before other code compiles. Both results stay in
    // named references, so they are alive together and different addresses really mean different
    // objects.
    compileOnly() = true;
    ExpressionRef first = c.makeConstant(7);
    ExpressionRef second = c.makeConstant(7);
    compileOnly() = false;
    EXPECT_NE(first.get(), second.get());
    // A constant reads nothing from the state, so a null one will do.
    EXPECT_EQ(second->evaluate(nullptr), 7);
}

TEST(Layout, NonZeroClockAssignments) {
    for (const auto& [update, expected] : std::vector<std::pair<std::string, bool>>{
             {"x = 0", false},
             {"x = 0, n = 3", false},
             {"x = n", true},
             {"x = 2", true},
             {"n = 1, x = n - 3", false},
         }) {
        CompiledModel m = compileModel(
            "clock x; int[0,3] n;\nprocess P() { state A; init A; trans A -> A { assign " + update +
            "; }; }\nsystem P;");
        // The range of n counts, not its initial 0: x = n is reported because n can reach 3, while
        // n - 3 lies between -3 and 0 and can never be positive.
        EXPECT_EQ(m.compiler->hasNonZeroClockAssignments(), expected) << update;
    }
}

// Each member of a process set is judged with its own parameter and the
// locals that depend on it, and calls are followed into function bodies,
// whose constants get their values only when the function runs.
TEST(Layout, NonZeroClockAssignmentsOfSetMembersAndFunctions) {
    struct Case {
        std::string globals, locals, update;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", "x = 1 - id", true},
             {"", "", "x = id - 1", false},
             {"", "const int v = 1 - id;", "x = v", true},
             {"void f() { x = 1; }", "", "f()", true},
             {"void f() { x = 0; }", "", "f()", false},
             {"", "void g() { x = 1 - id; }", "g()", true},
             {"void f(int[0,1] v) { const int c = v; x = c; }", "", "f(1)", true},
             // Reached only through the initialiser of a function's local.
             {"int setX() { x = 1; return 0; } void f() { int k = setX(); }", "", "f()", true},
         }) {
        CompiledModel m = compileModel(
            "clock x; " + c.globals + "\nprocess P(const int[0,1] id) { " + c.locals +
            " state A; init A; trans A -> A { assign " + c.update + "; }; }\nsystem P;");
        // There is one answer for the whole set, so one member is enough: 1 - id is 1 for id 0 and
        // 0 for id 1, which gives true, while id - 1 is only -1 or 0.
        EXPECT_EQ(m.compiler->hasNonZeroClockAssignments(), c.expected) << c.update;
    }
}

}  // namespace
}  // namespace compiler_testing
