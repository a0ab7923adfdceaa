// Queries: typed, free of side effects, and made of constraints.

#include <gtest/gtest.h>

#include "check_support.h"
#include "model/typechecker/type_checker.h"

namespace QAMO::testing {
namespace {

// A call of setG() yields a bool, so it could stand in a constraint by its type, yet it also
// writes g. That makes it fit for a row where only the side effect is at fault.
const char* const kDeclarations =
    "clock x, y; int i; bool b; chan c; int g; bool setG() { g = 1; return true; }\n";

// One query and the complete list of errors expected for it, in the order they are recorded. Each
// entry reads "message @ piece of the query text", and an empty list means the query is accepted.
struct Case {
    kind_t kind;
    // For a leads-to, "p || q" stands for "p --> q": the query keeps the
    // position of the whole text.
    const char* text;
    std::vector<std::string> errors;
};

// Puts the query operator on top of an already parsed plain expression. A leads-to takes the two
// operands of the parsed "||" and drops that node, so "x < 1 || x - y" becomes LEADSTO over "x <
// 1" and "x - y". The text of a LEADSTO row must therefore have a binary operator at its top. The
// other kinds wrap the whole expression as their single operand.
expression_t makeQuery(kind_t kind, const expression_t& parsed) {
    if (kind == LEADSTO) {
        return expression_t::createBinary(LEADSTO, parsed[0], parsed[1], parsed.getPosition());
    }
    return expression_t::createUnary(kind, parsed, parsed.getPosition());
}

// The two demands are reported separately, side effect first: "(g = 1) + x - y" writes g and is a
// bare clock difference, so it earns both messages. "x - y <= 2" passes because the difference is
// bounded. For a leads-to each side is judged alone, and the message names the side that fails,
// not the whole query.
TEST(Properties, AreSideEffectFreeConstraints) {
    for (const Case& row : std::vector<Case>{
             {EF, "i > 3", {}},
             {AG, "x - y <= 2 || b", {}},
             {EG, "x != 1", {}},
             {AF, "forall (q : int[0,2]) x > q", {}},
             {EF, "c", {"Property must be a constraint @ c"}},
             {AG, "x", {"Property must be a constraint @ x"}},
             {EF, "setG() && i > 0", {"Property must be side effect free @ setG() && i > 0"}},
             {EF,
              "(g = 1) + x - y",
              {"Property must be side effect free @ (g = 1) + x - y",
               "Property must be a constraint @ (g = 1) + x - y"}},
             {LEADSTO, "x < 1 || b", {}},
             {LEADSTO, "x < 1 || x - y", {"Property must be a constraint @ x - y"}},
             {LEADSTO,
              "x || c",
              {"Property must be a constraint @ x", "Property must be a constraint @ c"}},
             // A type error stands alone, even in a query that writes a variable.
             {EF, "(g = 1) + c", {"Type error @ (g = 1) + c"}},
         }) {
        SCOPED_TRACE(row.text);
        // Errors pile up in the system, and the comparison below reads the whole list, so each row
        // needs a model of its own.
        CheckedModel model = checkDeclarations(kDeclarations);
        ASSERT_TRUE(model.accepted);
        expression_t query = makeQuery(row.kind, parseUnchecked(*model.system, row.text));
        TypeChecker checker(model.system.get());
        checker.checkProperty(query);
        // Comparing complete lists makes a surplus, missing or reordered error fail the row as
        // well as a wrong text.
        EXPECT_EQ(describeAll(model.system->getErrors(), row.text), row.errors);
        EXPECT_TRUE(query.getType().unknown());  // the query itself gets no type
    }
}

// A query reaches into processes: their variables are the model's state as
// much as a global is, whether written directly, through a reference argument
// or by a member of a set.
TEST(Properties, WritingAProcessMemberIsASideEffect) {
    // P.tp writes through its reference, P.ctp only reads through a const one, P.setv writes a
    // member and both f functions write nothing but their local k. Q has a const parameter and R a
    // plain one, which is why R(0).n can be written while Q(1).id cannot.
    const std::string model =
        "int g; int setG() { g = 1; return 0; } int tpg(int &r) { r = 5; return 0; }\n"
        "process P() { int v; const int c = 1; int w[2];\n"
        "  int tp(int &r) { r++; return 0; } int ctp(const int &r) { return r; }\n"
        "  int setv() { v = 2; return 0; } int f() { int k = 1; k++; return k; }\n"
        "  state a; init a; }\n"
        "process Q(const int[0,2] id) { int v;\n"
        "  int tp(int &r) { r++; return 0; } int f() { int k; k = id; return k; }\n"
        "  state a; init a; }\n"
        "process R(int[0,1] n) { state a; init a; }\n"
        "system P, Q, R;";
    const std::string effect = "Property must be side effect free @ ";
    // Expected when the write sits in the body of a forall or exists. The body is reported first
    // under this message, then the whole query under the one above, so such a row has two entries.
    const std::string inBody = "Expression must be side effect free @ ";
    // Stands alone in its rows: an assignment to something that is no place is rejected as such,
    // and no side effect message follows.
    const std::string noPlace = "Left hand side value expected @ ";
    for (const Case& row : std::vector<Case>{
             {EF, "(P.v = 1) == 1", {effect + "(P.v = 1) == 1"}},
             {EF, "P.v++ == 0 && P.v == 1", {effect + "P.v++ == 0 && P.v == 1"}},
             {EF, "--P.v == 0", {effect + "--P.v == 0"}},
             {EF, "(P.v += 2) == 2", {effect + "(P.v += 2) == 2"}},
             {EF, "(P.w[1] *= 2) == 0", {effect + "(P.w[1] *= 2) == 0"}},
             {EF, "P.tp(P.v) == 0 && P.v == 1", {effect + "P.tp(P.v) == 0 && P.v == 1"}},
             {AG, "P.tp(P.w[0]) != 0 || P.v == 0", {effect + "P.tp(P.w[0]) != 0 || P.v == 0"}},
             {EF, "tpg(P.v) == 0", {effect + "tpg(P.v) == 0"}},
             {EF, "(Q(1).v = 1) == 1", {effect + "(Q(1).v = 1) == 1"}},
             {EF, "Q(2).tp(Q(2).v) == 0", {effect + "Q(2).tp(Q(2).v) == 0"}},
             {EF, "(R(0).n = 1) == 1", {effect + "(R(0).n = 1) == 1"}},
             {EF,
              "forall (i : int[0,2]) (Q(i).v = 1) == 1",
              {inBody + "(Q(i).v = 1) == 1", effect + "forall (i : int[0,2]) (Q(i).v = 1) == 1"}},
             {EF,
              "exists (i : int[0,2]) Q(i).tp(Q(i).v) == 0",
              {inBody + "Q(i).tp(Q(i).v) == 0",
               effect + "exists (i : int[0,2]) Q(i).tp(Q(i).v) == 0"}},
             // Writes of globals and the member's own function writing it.
             {EF, "setG() == 0", {effect + "setG() == 0"}},
             {EF, "P.tp(g) == 0", {effect + "P.tp(g) == 0"}},
             {EF, "P.setv() == 0", {effect + "P.setv() == 0"}},
             // Constants and locations are no places at all.
             {EF, "(P.c = 2) == 2", {noPlace + "P.c"}},
             {EF, "(P.a = 1) == 1", {noPlace + "P.a"}},
             {EF, "(Q(1).id = 1) == 1", {noPlace + "Q(1).id"}},
             // Reading is free, and so is a function that writes its locals.
             {EF, "P.f() == 2 && Q(1).f() == 1 && P.ctp(P.v) == 0", {}},
             {EF, "forall (i : int[0,2]) Q(i).f() == i && Q(i).v == 0", {}},
             {EF, "P.v == 1 && Q(2).v == 0 && R(1).n == 1 && P.a", {}},
         }) {
        SCOPED_TRACE(row.text);
        // Built again for every row, since an error left by the previous query would show up in
        // this row's list.
        CheckedModel checked = checkModel(model);
        ASSERT_TRUE(checked.accepted) << ::testing::PrintToString(checked.errors());
        expression_t query = makeQuery(row.kind, parseUnchecked(*checked.system, row.text));
        TypeChecker checker(checked.system.get());
        checker.checkProperty(query);
        EXPECT_EQ(describeAll(checked.system->getErrors(), row.text), row.errors);
    }
}

// Builds "not deadlock" node by node instead of parsing it. The operand stays in a variable of its
// own because the class is read from it after the check; the AG node around it gets no type.
TEST(Properties, TheDeadlockPredicateIsAConstraint) {
    CheckedModel model = checkDeclarations(kDeclarations);
    TypeChecker checker(model.system.get());
    expression_t notDeadlock = expression_t::createUnary(NOT, expression_t::createDeadlock());
    checker.checkProperty(expression_t::createUnary(AG, notDeadlock));
    EXPECT_TRUE(model.system->getErrors().empty());
    EXPECT_EQ(typeClass(notDeadlock), "constraint");
}

// Checking the same query twice with one checker leaves the same error twice. A check neither
// clears the list nor skips what was already reported, so a caller who wants the errors of one
// query has to start from a list without older ones.
TEST(Properties, EveryCheckRecordsAgain) {
    const std::string text = "c";
    CheckedModel model = checkDeclarations(kDeclarations);
    TypeChecker checker(model.system.get());
    expression_t query = makeQuery(EF, parseUnchecked(*model.system, text));
    checker.checkProperty(query);
    checker.checkProperty(query);
    EXPECT_EQ(describeAll(model.system->getErrors(), text),
              (std::vector<std::string>{"Property must be a constraint @ c",
                                        "Property must be a constraint @ c"}));
}

}  // namespace
}  // namespace QAMO::testing
