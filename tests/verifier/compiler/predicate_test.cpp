// State formulas of queries and invariants: their shape, their clock
// constraints, and their effect on states.

#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "verifier/compiler/deadlock_formula.h"
#include "verifier/model/and_expr.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/tctl_expression_adaptor.h"

namespace compiler_testing {
namespace {

const char* const kModel =
    "clock x, y; clock c[3]; int i = 1; int j; int[0,2] k;\n"
    "process P() { state A; init A; }\nsystem P;";

// The formula's shape: adaptor "D", clock conjunction "C<n>", and "(a & b)",
// "(a | b)" for the connectives.
std::string shape(TCTLExpression* formula) {
    if (dynamic_cast<TCTLExpressionAdaptor*>(formula) != nullptr) return "D";
    if (auto* clocks = dynamic_cast<ClockExpr*>(formula)) {
        return "C" + std::to_string(clocks->getConstraints().size());
    }
    if (auto* both = dynamic_cast<AndExpr*>(formula)) {
        return "(" + shape(both->getFirst()) + " & " + shape(both->getSecond()) + ")";
    }
    if (auto* either = dynamic_cast<OrExpr*>(formula)) {
        return "(" + shape(either->getFirst()) + " | " + shape(either->getSecond()) + ")";
    }
    return "?";
}

TEST(Predicates, ShapesOfFormulas) {
    CompiledModel m = compileModel(kModel);
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {"i == 1 && x < 3", "(D & C1)"},
             {"x < 3 && i == 1", "(C1 & D)"},
             {"i == 1 && j > 2", "D"},
             {"x < 3 || y > 2", "(C1 | C1)"},
             {"x == 3", "C2"},
             {"x != 3", "(C1 | C1)"},
             {"x < 3 && y - x <= 2", "C2"},
             {"!(x < 3)", "C1"},
             {"forall (q : int[0,2]) c[q] < 5", "C3"},
             {"exists (q : int[0,2]) c[q] < 5", "((C1 | C1) | C1)"},
             {"forall (q : int[1,0]) c[q] < 5", "D"},
         }) {
        EXPECT_EQ(shape(m.predicate(text).get()), expected) << text;
    }
}

TEST(Predicates, ConstraintsAreInDifferenceForm) {
    CompiledModel m = compileModel(kModel);
    struct Row {
        std::string text;
        int32_t i, j, bound;
        bool strict;
    };
    for (const Row& row : std::vector<Row>{
             {"x < 5", 1, 0, 5, true},
             {"3 < x", 0, 1, -3, true},
             {"x - y >= 2", 2, 1, -2, false},
             {"x >= 0", 0, 1, 0, false},
             {"x <= y + 1", 1, 2, 1, false},
         }) {
        TCTLExpressionRef formula = m.predicate(row.text);
        auto* clocks = dynamic_cast<ClockExpr*>(formula.get());
        ASSERT_NE(clocks, nullptr) << row.text;
        const ClockConstraint& c = clocks->getConstraints().at(0);
        EXPECT_EQ(c.i->evaluate(nullptr), row.i) << row.text;
        EXPECT_EQ(c.j->evaluate(nullptr), row.j) << row.text;
        EXPECT_EQ(c.bound->evaluate(nullptr), row.bound) << row.text;
        EXPECT_EQ(c.strict, row.strict) << row.text;
        EXPECT_EQ(c.lower(), row.bound) << row.text;
    }
    // A clock array element whose index varies may be any of its clocks.
    TCTLExpressionRef element = m.predicate("c[k] < 4");
    const ClockConstraint& c = dynamic_cast<ClockExpr*>(element.get())->getConstraints().at(0);
    EXPECT_EQ(c.possibleI, (std::set<int32_t>{3, 4, 5}));
    EXPECT_TRUE(c.possibleJ.empty());
}

TEST(Predicates, RestrictStates) {
    CompiledModel m = compileModel(kModel);
    StateHolder state(m.system->getInitialState());
    state->delay();
    EXPECT_TRUE(m.predicate("i == 1 && x <= 3")->evaluate(*state));
    // Now x is at most 3: x > 3 cannot hold.
    EXPECT_FALSE(m.predicate("x > 3")->evaluate(*state));
    StateHolder other(m.system->getInitialState());
    EXPECT_FALSE(m.predicate("i == 2 || j == 1")->evaluate(*other));
}

TEST(Predicates, DeadlockNeedsTheFiltersFormula) {
    CompiledModel m = compileModel(kModel);
    const QAMO::expression_t deadlock = QAMO::expression_t::createDeadlock();
    setDeadlockFormulaMaker(nullptr);
    EXPECT_THROW(m.compiler->compilePredicate(deadlock), Bug);
    static System* seen = nullptr;
    setDeadlockFormulaMaker([](System* system) {
        seen = system;
        return TCTLExpressionRef(new TCTLExpressionAdaptor(ExpressionRef()));
    });
    EXPECT_EQ(shape(m.compiler->compilePredicate(deadlock).get()), "D");
    EXPECT_EQ(seen, m.system.get());
    setDeadlockFormulaMaker(nullptr);
}

}  // namespace
}  // namespace compiler_testing
