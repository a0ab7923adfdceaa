// Expressions and function bodies compiled to byte code and run on the
// initial state of a model: each row declares globals and evaluates one
// expression.

#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"
#include "verifier/model/refused_assignment.h"

namespace compiler_testing {
namespace {

struct Row {
    std::string declarations;
    std::string expression;
    int32_t expected;
    // Run first, as the update of an edge.
    std::string update = "1";
};

int32_t evaluate(const Row& row) {
    CompiledModel m =
        compileModel(row.declarations + "\nprocess P() { state A; init A; trans A -> A { assign " +
                     row.update + "; }; }\nsystem P;");
    ExpressionRef compiled = m.compiler->buildExpression(m.expression(row.expression));
    StateHolder state(m.system->getInitialState());
    m.system->processes[0]->edges[0]->applyUpdate(*state);
    return compiled->evaluate(state.get());
}

// The evaluation error of an expression over the globals, as "message @
// text its position covers": in the expression, or with `inModel` in the
// model's own text.
std::string runTimeError(const std::string& globals, const std::string& text,
                         bool inModel = false) {
    CompiledModel m = compileModel(globals + "\nprocess P() { state A; init A; }\nsystem P;");
    ExpressionRef compiled = m.compiler->buildExpression(m.expression(text));
    StateHolder state(m.system->getInitialState());
    try {
        compiled->evaluate(state.get());
    } catch (const CannotEvaluateExpression& error) {
        const QAMO::position_t at = error.getPosition();
        return std::string(error.what()) + " @ " +
               (inModel ? m.model.textAt(at.start, at.end)
                        : m.model.textAt(at.start, at.end, text));
    }
    return "no error";
}

TEST(Expressions, OperatorsAndForms) {
    const std::string globals =
        "int a = 3; int b; int arr[4] = {1, 0, 3, 4}; int off[int[2,5]] = {7, 8, 9, 10};\n"
        "typedef struct { int x; bool y; } R; R r1 = {1, true}; R r2 = {1, true}; "
        "R r3 = {2, true};\n"
        "bool t = true; int[0,10] x = 4;";
    for (const Row& row : std::vector<Row>{
             {globals, "a - b", 3},
             {globals, "a >= 3", 1},
             {globals, "a > 3", 0},
             {globals, "-7 / 2", -3},
             {globals, "-7 % 2", -1},
             {globals, "1 << 33", 2},
             {globals, "a && b", 0},
             {globals, "b || a", 1},
             {globals, "a || arr[9]", 1},  // the right operand is never run
             {globals, "b && arr[9]", 0},
             {globals, "forall (i : int[2,1]) arr[i] == 7", 1},
             {globals, "exists (i : int[2,1]) arr[i] == 1", 0},
             {globals, "forall (i : int[0,3]) arr[i]", 0},
             {globals, "forall (i : int[2,3]) arr[i]", 4},  // the last instance's value
             {globals, "exists (i : int[0,3]) arr[i] == 3", 1},
             {globals, "forall (i : int[2147483646,2147483647]) i > 0", 1},
             {globals, "off[2] + off[5]", 17},
             {globals, "r1 == r2", 1},
             {globals, "r1 != r3", 1},
             {globals, "a > 2 ? arr[3] : 7", 4},
             {globals, "b ? arr[3] : 7", 7},
             {globals, "arr[3]", 5, "(b ? arr[2] : arr[3]) = 5"},
             {globals, "a++ + a", 7},
             {globals, "++a + a", 8},
             {globals, "x", 1, "x -= 3"},
             {globals, "t", 1, "t = 5"},
             {globals, "t", 0, "t &= 2"},
             {globals, "t", 1, "t |= 2"},
             {globals, "r3.x", 1, "r3 = r1"},
             {globals, "r3 == r1", 0, "r3.y = false"},
             {globals, "a <? b", 0},
         }) {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(evaluate(row), row.expected);
    }
}

// An integer where a bool is expected: assigned to a bool, or given as a
// value for a bool parameter, it becomes its truth value; returned from a
// bool function, or passed as an int variable, it is stored as it is, and
// the bool refuses anything but 0 and 1.
TEST(Expressions, IntegersGivenToBools) {
    const std::string globals =
        "bool t; int k = 5; int one = 1;\n"
        "bool same(bool b) { return b; }\n"
        "bool nonZero(int v) { return v; }";
    for (const Row& row : std::vector<Row>{
             {globals, "t", 1, "t = 5"},
             {globals, "same(k + 0)", 1},
             {globals, "nonZero(one)", 1},
         }) {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(evaluate(row), row.expected);
    }
    // The refusal is placed at the returned value in the model, or at the call.
    EXPECT_EQ(runTimeError(globals, "nonZero(7)", true), "Assignment is out of range @ v");
    EXPECT_EQ(runTimeError(globals, "same(k)"), "Assignment is out of range @ same(k)");
}

TEST(Expressions, RunTimeErrorsCarryTheirPositions) {
    const std::string globals = "int[0,10] x = 10; int arr[int[2,5]]; int zero;";
    for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
             {"arr[6]", "Index out of range @ arr[6]"},
             {"arr[1]", "Index out of range @ arr[1]"},
             {"x += 1", "Assignment is out of range @ x += 1"},
             {"5 / zero", "Division by zero @ 5 / zero"},
         }) {
        EXPECT_EQ(runTimeError(globals, text), error);
    }
}

// An update told to tell an assignment out of range (as a search that
// passes over the error asks) tells the message and position the error is
// raised with, and leaves the state as the raised error leaves it; forms it
// cannot tell raise the error itself.
TEST(Expressions, UpdatesTellAnAssignmentOutOfRangeAsItIsRaised) {
    struct Case {
        std::string update;
        // The form is told (not raised) once the update has run once.
        bool told;
    };
    for (const Case& c : std::vector<Case>{
             {"w = 3", true},
             {"a = 1, w = 3, a = 2", true},
             {"w = 2, a = 5", true},
             {"w = a + 3", false},
         }) {
        SCOPED_TRACE(c.update);
        CompiledModel m = compileModel(
            "int[0,2] w; int a;\nprocess P() { state A; init A; trans A -> A { assign " +
            c.update + "; }; }\nsystem P;");
        Edge* edge = m.system->processes[0]->edges[0].get();
        StateHolder raisedOn(m.system->getInitialState());
        std::string raised = "no error";
        QAMO::position_t at;
        try {
            edge->applyUpdate(*raisedOn);
        } catch (const CannotEvaluateExpression& error) {
            raised = error.what();
            at = error.getPosition();
        }
        StateHolder toldOn(m.system->getInitialState());
        RefusedAssignment refused;
        std::string told = "no error";
        QAMO::position_t toldAt;
        try {
            if (!edge->applyUpdate(*toldOn, refused)) {
                EXPECT_TRUE(c.told);
                told = refused.message;
                toldAt = refused.position;
            }
        } catch (const CannotEvaluateExpression& error) {
            EXPECT_FALSE(c.told);
            told = error.what();
            toldAt = error.getPosition();
        }
        EXPECT_EQ(told, raised);
        EXPECT_EQ(toldAt.start, at.start);
        EXPECT_EQ(toldAt.end, at.end);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(toldOn->getVariables()[k], raisedOn->getVariables()[k]);
        }
    }
}

TEST(Functions, ArgumentsAreEvaluatedBeforeTheFrameIsWritten) {
    const std::string functions =
        "int twice(int v) { return 2 * v; }\n"
        "int sub(int p, int q) { return p - q; }\n"
        "int g;\n"
        "void setG(int v) { g = v; }\n"
        "bool odd(int v) { return v % 2; }\n"
        "int sum(int n) { int s = 0; int i; for (i = 1; i <= n; i++) { s += i; } return s; }\n"
        "int loops(int n) { int k = 0; while (k < n) { k++; } do { k += 10; } while (k < 5); "
        "return k; }\n"
        "int fresh() { int c = 5; { int d = c + 1; c = d; } return c; }\n"
        "int counted() { int s = 0; for (i : int[1,4]) { int t = 10; t += i; s += t; } return s; "
        "}\n"
        "int branch(int v) { if (v > 0) { return 1; } else if (v < 0) { return -1; } return 0; }\n"
        "void bump(int &r) { r++; }\n"
        "int viaRef(int v) { bump(v); return v; }\n"
        "int fromConst() { int c; bump(c); return c; }\n";
    for (const Row& row : std::vector<Row>{
             {functions, "twice(twice(3))", 12},
             {functions, "sub(10, sub(7, 2))", 5},
             {functions, "sub(sub(7, 2), 1)", 4},
             {functions, "twice(1) + twice(2)", 6},
             {functions, "g", 4, "setG(4)"},
             {functions, "odd(5)", 1},
             {functions, "sum(4)", 10},
             {functions, "loops(3)", 13},
             {functions, "fresh() + fresh()", 12},
             {functions, "counted()", 50},
             {functions, "branch(-3) * 10 + branch(0) + branch(8)", -9},
             {functions, "viaRef(3)", 4},
             {functions, "g", 2, "bump(g), bump(g)"},
             {functions, "fromConst()", 1},
         }) {
        SCOPED_TRACE(row.expression);
        EXPECT_EQ(evaluate(row), row.expected);
    }
}

}  // namespace
}  // namespace compiler_testing
