// What the bound of a clock comparison can be: the values the cells it
// reads can hold, from their initial values and every store the model's
// code makes.

#include <gtest/gtest.h>

#include <string>

#include "compile_fixture.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"

namespace compiler_testing {
namespace {

// The runs of a constraint's bound values: "3", "0..5", joined by ",".
std::string runs(const ClockConstraint& constraint) {
    std::string text;
    constraint.forEachBoundRun([&](int32_t first, int32_t last) {
        if (!text.empty()) text += ",";
        text += std::to_string(first);
        if (last != first) text += ".." + std::to_string(last);
    });
    return text;
}

const ClockConstraint& firstConstraint(const TCTLExpressionRef& formula) {
    const auto* clocks = dynamic_cast<const ClockExpr*>(formula.get());
    if (clocks == nullptr) throw std::runtime_error("not a clock formula");
    return clocks->getConstraints().at(0);
}

// A model with clocks x, y, the given global declarations, and a process
// whose location A loops on the given edges.
std::string model(const std::string& declarations, const std::string& edges) {
    return "clock x, y;\n" + declarations + "\nprocess P() { state A; init A; trans " + edges +
           "; }\nsystem P;\n";
}

TEST(StoredValues, BoundsTakeTheValuesTheirCellsCanHold) {
    struct Case {
        std::string declarations;
        std::string edges;
        std::string bound;
        std::string values;
    };
    const Case cases[] = {
        {"int v = 3;", "A -> A { }", "v", "3"},
        {"int v = 3;", "A -> A { assign v = 7; }", "v", "3,7"},
        {"int v = 3;", "A -> A { assign v = 7; }", "v + 1", "4,8"},
        {"int v = 3;", "A -> A { assign v = 7; }", "-v", "-7,-3"},
        {"int v = 3;", "A -> A { select i : int[10,12]; assign v = i; }", "v", "3,10..12"},
        {"int v = 3; int w = 10;", "A -> A { assign w = 12, v = w; }", "v", "3,10,12"},
        {"int v = 3; int[1,2] w = 1;", "A -> A { assign w = 2, v = w * 4; }", "v", "3..4,8"},
        {"int v = 3; bool c;", "A -> A { assign v = c ? 4 : 6; }", "v", "3..4,6"},
        // Increments and compound assignments store what the operator
        // makes of the target's values.
        {"int[0,5] v = 3;", "A -> A { assign v++; }", "v", "3..5"},
        {"int[0,9] v = 3;", "A -> A { assign v += 2; }", "v", "3,5,7,9"},
        {"int[0,9] v = 3;", "A -> A { assign --v; }", "v", "0..3"},
        {"int[0,99] v = 3;", "A -> A { assign v *= 2; }", "v", "3,6,12,24,48,96"},
        // A store that fails its range check stores nothing.
        {"int[0,9] v = 3;", "A -> A { assign v = 20; }", "v", "3"},
        // Through an array cell whose index varies: every cell it may be.
        {"int a[3]; int[0,2] k;", "A -> A { assign a[k] = 9; }", "a[1]", "0,9"},
        {"int a[3]; int[0,2] k;", "A -> A { assign a[k] = 9; }", "a[k]", "0,9"},
        {"const int K[3] = {5, 40, 7}; int[0,1] k;", "A -> A { }", "K[k]", "5,40"},
        // An element of a large array, by a varying index: its type's range.
        {"int[0,9] a[300]; int[0,299] k;", "A -> A { assign a[3] = 4; }", "a[k]", "0..9"},
        // Whole arrays and records, slot by slot.
        {"int a[2] = {1, 2}; int b[2];", "A -> A { assign b = a; }", "b[1]", "0,2"},
        {"typedef struct { int p; int q; } S; S s = {1, 2}; S t;", "A -> A { assign t = s; }",
         "t.q", "0,2"},
        // In functions: stores, arguments, results, locals, iterations.
        {"int v = 3; void f() { v = 6; }", "A -> A { assign f(); }", "v", "3,6"},
        {"int v = 3; void f(int p) { v = p; }", "A -> A { assign f(4); }", "v", "3..4"},
        {"int v = 3; int g() { return 8; }", "A -> A { assign v = g(); }", "v", "0,3,8"},
        {"int v = 3; void f() { int t = 7; v = t; }", "A -> A { assign f(); }", "v", "3,7"},
        {"int v = 3; void f() { for (i : int[5,9]) v = i; }", "A -> A { assign f(); }", "v",
         "3,5..9"},
        // A function's reference parameter: any value of what it is given.
        {"int[0,10] v = 3; void f(int[0,10] &r) { r = 5; }", "A -> A { assign f(v); }", "v",
         "0..10"},
        {"int[0,10] v = 3; void f(const int[0,10] &r) { }", "A -> A { assign f(v); }", "v", "3"},
        // An inline-if with a reference parameter as one branch stores into
        // its other branches as well (the parameter's argument is covered by
        // the calls); a value read through one may be any its type allows.
        {"int[0,200] g = 3, h; void f(int[0,200] &r, bool c) { (c ? r : g) = 100; }",
         "A -> A { assign f(h, false); }", "g", "3,100"},
        {"int[0,200] g[2] = {3, 3}, h[2]; void f(int[0,200] &r[2], bool c) { (c ? r : g)[1] = 9; }",
         "A -> A { assign f(h, false); }", "g[1]", "3,9"},
        {"int[0,200] g = 3, h; void f(int[0,200] &r, bool c) { (c ? r : g)++; }",
         "A -> A { assign f(h, false); }", "g", "1..200"},
        {"int[0,200] g = 3, h; void s(int[0,200] &q) { q = 9; }\n"
         "void f(int[0,200] &r, bool c) { s(c ? g : r); }",
         "A -> A { assign f(h, false); }", "g", "0..200"},
        {"int[0,200] g = 3, h = 7; int v = 3; void f(int[0,200] &r, bool c) { v = c ? g : r; }",
         "A -> A { assign f(h, false); }", "v", "0..200"},
        // A call's result that is not a number is not followed: a field of
        // it is any value of the field's declared range.
        {"typedef struct { int[0,200] a; } T; T mk() { T t = {9}; return t; } int v = 3; bool c;",
         "A -> A { assign v = c ? 5 : mk().a; }", "v", "0..200"},
        // A value that keeps growing is taken to be any value in range.
        {"int[0,100] v = 3; int[0,100] w;", "A -> A { assign v = w, w = v + 1; }", "v", "0..100"},
        {"meta int m = 2;", "A -> A { assign m = 4; }", "m", "2,4"},
        // A bool holds the truth value of what it is given.
        {"bool b; int[0,9] w = 7;", "A -> A { assign b = w; }", "b * 4", "0,4"},
        {"bool b; void f(bool p) { b = p; }", "A -> A { assign f(5); }", "b * 4", "0,4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.declarations + " " + k.edges + " x - y < " + k.bound);
        clearTables();
        CompiledModel m = compileModel(model(k.declarations, k.edges));
        EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < " + k.bound))), k.values);
    }
}

// An edge is taken only where its guard holds, and its update reads the
// state the guard was tested on: a counter that a guard `v < k` stops
// takes the values up to k, not every value of its type. Where something
// may store into the cell between the test and the read (an earlier store
// of the update, a call, the sender's update before a receiver's, the
// update hook) or the bound is no constant, the read is not bounded.
TEST(StoredValues, GuardsBoundTheReadsOfTheirUpdates) {
    struct Case {
        std::string declarations;
        std::string edges;
        std::string bound;
        std::string values;
    };
    const Case cases[] = {
        {"int v;", "A -> A { guard v < 4; assign v = v + 1; }", "v", "0..4"},
        {"int[-100000,100000] v;", "A -> A { guard x >= v && y >= 1 && v < 4; assign v = v + 1; }",
         "v", "0..4"},
        {"int v;", "A -> A { guard 4 > v; assign v = v + 1; }", "v", "0..4"},
        {"int v; const int N = 3;", "A -> A { guard v <= N + 1; assign v = v + 1; }", "v", "0..5"},
        {"int v = 10;", "A -> A { guard v > 3; assign v = v - 1; }", "v", "3..10"},
        {"int v = 10;", "A -> A { guard 3 <= v && v <= 12; assign v = v - 1; }", "v", "2..10"},
        {"int v = 2;", "A -> A { guard v == 2; assign v = v * 10; }", "v", "2,20"},
        {"int v; int[0,100] w;", "A -> A { guard v < 4; assign w = v + 50, v = v + 1; }", "w",
         "0,50..53"},
        {"int a[2];", "A -> A { guard a[1] < 4; assign a[1] = a[1] + 1; }", "a[1]", "0..4"},
        {"int v;", "A -> A { guard v < 4; assign v++; }", "v", "0..4"},
        {"int v;", "A -> A { guard v < 4; assign ++v; }", "v", "0..4"},
        {"int v;", "A -> A { guard v < 4; assign v += 2; }", "v", "0,2,4"},
        {"int v = 10;", "A -> A { guard v > 3; assign v--; }", "v", "3..10"},
        // A counter that grows too long to be followed value by value keeps
        // its guard's bound, and so does what is computed from it.
        {"int v;", "A -> A { guard v < 100; assign v = v + 1; }, A -> A { assign v = 0; }", "v",
         "0..100"},
        {"int v; int w;", "A -> A { guard v > -50; assign v = v - 1, w = v + 1; }", "w", "-49..1"},
        // Not bounded: a read after a store into the cell by the same
        // update (also one inside the stored value), through a varying
        // index, after a call, inside a function, or by a bound that is no
        // constant.
        {"int[0,100] v;", "A -> A { guard v < 4; assign v = 9, v = v + 1; }", "v", "0..100"},
        {"int[0,100] v;", "A -> A { guard v < 4; assign v++, v++; }", "v", "0..100"},
        {"int[0,100] a[2]; int[0,1] k;", "A -> A { guard a[k] < 4; assign a[k] = a[k] + 1; }",
         "a[1]", "0..100"},
        {"int[0,100] v; void f() { v = 50; }", "A -> A { guard v < 4; assign f(), v = v + 1; }",
         "v", "0..100"},
        {"int[0,100] v; void f() { v = v + 1; }", "A -> A { guard v < 4; assign f(); }", "v",
         "0..100"},
        {"int[0,100] v; int[0,100] w = 9;", "A -> A { guard v < w; assign v = v + 1; }", "v",
         "0..100"},
        {"int[0,100] v;", "A -> A { guard v < 4; assign v = ((v = 50) > 0) + v; }", "v", "0..100"},
        // The update hook runs between the guard and the update.
        {"int[0,100] v; before_update { v = 50 }", "A -> A { guard v < 4; assign v = v + 1; }", "v",
         "0..100"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.declarations + " " + k.edges + " x - y < " + k.bound);
        clearTables();
        CompiledModel m = compileModel(model(k.declarations, k.edges));
        EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < " + k.bound))), k.values);
    }
}

// A receiving edge's update runs after the sender's, which may store into
// what the receiver's guard tested: the receiver's reads are not bounded.
TEST(StoredValues, AReceiversGuardDoesNotBoundItsReads) {
    CompiledModel m = compileModel(
        "clock x, y; int[0,100] v; chan c;\n"
        "process S() { state A; init A; trans A -> A { sync c!; assign v = 50; }; }\n"
        "process R() { state A; init A; trans A -> A { guard v < 4; sync c?; assign v = v + 1; "
        "}; }\n"
        "system S, R;\n");
    EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < v"))), "0..100");
    // The sender's own update reads the state its guard was tested on.
    CompiledModel sender = compileModel(
        "clock x, y; int v; chan c;\n"
        "process S() { state A; init A; trans A -> A { guard v < 4; sync c!; assign v = v + 1; "
        "}; }\n"
        "process R() { state A; init A; trans A -> A { sync c?; }; }\n"
        "system S, R;\n");
    EXPECT_EQ(runs(firstConstraint(sender.predicate("x - y < v"))), "0..4");
}

// A process's value parameter is a variable of the process, which may
// change it: a guard comparing with it bounds nothing. A constant
// parameter does.
TEST(StoredValues, AGuardOnAProcessParameterBoundsOnlyWhenItIsConstant) {
    CompiledModel written = compileModel(
        "clock x, y; int[0,100] v;\n"
        "process P(int p) { state A; init A; trans A -> A { guard v < p; assign v = v + 1; }, "
        "A -> A { assign p = 50; }; }\n"
        "Q = P(2);\n"
        "system Q;\n");
    EXPECT_EQ(runs(firstConstraint(written.predicate("x - y < v"))), "0..100");
    CompiledModel constant = compileModel(
        "clock x, y; int[0,100] v;\n"
        "process P(const int p) { state A; init A; trans A -> A { guard v < p; "
        "assign v = v + 1; }; }\n"
        "Q = P(2);\n"
        "system Q;\n");
    EXPECT_EQ(runs(firstConstraint(constant.predicate("x - y < v"))), "0..2");
}

// The bounds of the model's own guards are settled once every store is
// known, also those compiled before a later process stores into the cell;
// a comparison the other way round takes the negated values.
TEST(StoredValues, GuardsLearnOfStoresCompiledAfterThem) {
    CompiledModel m = compileModel(
        "clock x, y; int v = 3;\n"
        "process P() { state A; init A; trans A -> A { guard x - y < v; }, "
        "A -> A { guard x - y >= v; }; }\n"
        "process Q() { state A; init A; trans A -> A { assign v = 9; }; }\n"
        "system P, Q;\n");
    const Process& p = *m.system->processes.at(0);
    EXPECT_EQ(runs(firstConstraint(p.edges.at(0)->guardFormula)), "3,9");
    EXPECT_EQ(runs(firstConstraint(p.edges.at(1)->guardFormula)), "-9,-3");
}

// A process parameter passed by reference names its argument; one passed by
// value is a variable of its own, which the process may change.
TEST(StoredValues, ProcessParametersFollowTheirArguments) {
    CompiledModel m = compileModel(
        "clock x, y; int v = 3;\n"
        "process P(int &r, int p) { state A; init A; trans A -> A { guard x - y < p; "
        "assign r = 5, p = 6; }; }\n"
        "Q = P(v, 2);\n"
        "system Q;\n");
    EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < v"))), "3,5");
    EXPECT_EQ(runs(firstConstraint(m.system->processes.at(0)->edges.at(0)->guardFormula)), "2,6");
}

// A query's call stores arguments of its own, which no store of the model
// describes: its result may be any value of the function's type, whatever
// the model's own calls give.
TEST(StoredValues, AQuerysCallsTakeTheirResultTypesRange) {
    CompiledModel m = compileModel(
        "clock x, y; int v;\n"
        "int[0,200] f(int[0,200] k) { return k; }\n"
        "int[0,200] g(int[0,200] k) { int m = f(k); return m; }\n"
        "process P() { state A; init A; trans A -> A { guard x - y < f(5); assign v = g(6); }; "
        "}\nsystem P;\n");
    EXPECT_EQ(runs(firstConstraint(m.system->processes.at(0)->edges.at(0)->guardFormula)),
              "0,5..6");
    EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < f(100)"))), "0..200");
    EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < g(100)"))), "0..200");
    EXPECT_EQ(runs(firstConstraint(m.predicate("x - y < f(50) + 1"))), "1..201");
}

// Symmetry reduction moves values between the cells of a scalarset's
// array: the declared range stays.
TEST(StoredValues, ModelsWithScalarsetsKeepTheDeclaredRange) {
    CompiledModel m = compileModel(
        "clock x, y; typedef scalar[2] id_t; int[0,9] a[id_t];\n"
        "process P(id_t i) { state A; init A; trans A -> A { assign a[i] = 4; }; }\n"
        "system P;\n");
    EXPECT_EQ(runs(firstConstraint(m.predicate("forall (i : id_t) x - y < a[i]"))), "0..9");
}

}  // namespace
}  // namespace compiler_testing
