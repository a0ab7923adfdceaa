// State formulas of queries and invariants: their shape, their clock
// constraints, and their effect on states.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "compile_fixture.h"
#include "verifier/compiler/deadlock_formula.h"
#include "verifier/model/and_expr.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/process.h"
#include "verifier/model/tctl_expression_adaptor.h"

namespace compiler_testing {
namespace {

// Declaration order fixes the clock indices that the tests expect: 0 is the reference clock, x is
// 1, y is 2 and c takes 3 to 5. Initially i is 1 and j is 0.
const char* const kModel =
    "clock x, y; clock c[3]; int i = 1; int j; int[0,2] k;\n"
    "process P() { state A; init A; }\nsystem P;";

// The formula's shape: adaptor "D", clock conjunction "C<n>", and "(a & b)",
// "(a | b)" for the connectives.
std::string shape(TCTLExpression* formula) {
    // The casts are tried in turn, and a null formula fails all of them and ends as "?".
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
    // Tests on variables alone stay one adaptor, and clock tests joined by && share one
    // conjunction. An equality needs two bounds, x <= 3 and x >= 3, while an inequality is a
    // choice between x < 3 and x > 3. Quantifiers unfold over their range: three values of q give
    // C3 under forall and a left-nested chain under exists, and an empty range leaves no clock
    // constraint.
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

// Each test must become x_i - x_j < bound, or <= when not strict, with clock 0 standing for zero.
// Lower bounds therefore swap sides and change sign: 3 < x is 0 - x < -3, and x - y >= 2 is y - x
// <= -2.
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
        // The reference is kept in a variable because clocks and c point into the formula it owns.
        TCTLExpressionRef formula = m.predicate(row.text);
        auto* clocks = dynamic_cast<ClockExpr*>(formula.get());
        ASSERT_NE(clocks, nullptr) << row.text;
        const ClockConstraint& c = clocks->getConstraints().at(0);
        // Indices and bounds are constants in these rows, so they can be evaluated without a
        // state.
        EXPECT_EQ(c.i->evaluate(nullptr), row.i) << row.text;
        EXPECT_EQ(c.j->evaluate(nullptr), row.j) << row.text;
        EXPECT_EQ(c.bound->evaluate(nullptr), row.bound) << row.text;
        EXPECT_EQ(c.strict, row.strict) << row.text;
        EXPECT_EQ(c.lower(), row.bound) << row.text;
    }
    // A clock array element whose index varies may be any of its clocks.
    TCTLExpressionRef element = m.predicate("c[k] < 4");
    // With c starting at clock 3 and k in [0, 2], the left side may be clock 3, 4 or 5.
    const ClockConstraint& c = dynamic_cast<ClockExpr*>(element.get())->getConstraints().at(0);
    EXPECT_EQ(c.possibleI, (std::set<int32_t>{3, 4, 5}));
    EXPECT_TRUE(c.possibleJ.empty());
}

TEST(Predicates, RestrictStates) {
    CompiledModel m = compileModel(kModel);
    StateHolder state(m.system->getInitialState());
    // Without the delay x would still be 0, and x > 3 would fail below even if the first predicate
    // had not narrowed the zone.
    state->delay();
    EXPECT_TRUE(m.predicate("i == 1 && x <= 3")->evaluate(*state));
    // Now x is at most 3: x > 3 cannot hold.
    EXPECT_FALSE(m.predicate("x > 3")->evaluate(*state));
    // A fresh state is needed because evaluating a predicate narrows the state it is given.
    StateHolder other(m.system->getInitialState());
    EXPECT_FALSE(m.predicate("i == 2 || j == 1")->evaluate(*other));
}

TEST(Predicates, DeadlockNeedsTheFiltersFormula) {
    CompiledModel m = compileModel(kModel);
    const QAMO::expression_t deadlock = QAMO::expression_t::createDeadlock();
    // The maker is global and stays set until replaced, so the test clears it first to reach the
    // error and again at the end to leave nothing behind for other tests.
    setDeadlockFormulaMaker(nullptr);
    EXPECT_THROW(m.compiler->compilePredicate(deadlock), Bug);
    // Static, so that the lambda can write to it without capturing anything.
    static System* seen = nullptr;
    setDeadlockFormulaMaker([](System* system) {
        seen = system;
        // An empty expression is enough here, since only the formula's shape is examined and it is
        // never evaluated.
        return TCTLExpressionRef(new TCTLExpressionAdaptor(ExpressionRef()));
    });
    EXPECT_EQ(shape(m.compiler->compilePredicate(deadlock).get()), "D");
    EXPECT_EQ(seen, m.system.get());
    setDeadlockFormulaMaker(nullptr);
}

// A location's invariant that calls a function gets result slots for the
// call; the location atom must still test its own process's location, in
// every form that reads it and in every member of a process set, whose
// members call a different number of times.
TEST(Predicates, LocationAtomsTestTheirLocationWhateverTheInvariantCalls) {
    // The number of calls differs by member: the invariant of A calls g three times in W(0), twice
    // in W(1) and once in W(2). A location test that shifted with the result slots would thus go
    // wrong differently in each.
    CompiledModel m = compileModel(
        "clock y; int v; int g(int k) { return k; } int h() { return v + 4; }\n"
        "process P() { state L0 { y <= g(2) }, L1 { y <= h() }, L2; init L0; }\n"
        "process W(const int[0,2] id) {\n"
        "  state A { forall (i : int[id,2]) y <= g(i) + 5 }, B { y <= g(id) + 3 }; init A; }\n"
        "system P, W;");
    // P comes first, then W for id 0, 1 and 2; the names listed next rely on this order, as p
    // indexes both lists.
    ASSERT_EQ(m.system->processes.size(), 4u);
    const std::vector<std::pair<std::string, std::vector<std::string>>> processes = {
        {"P", {"L0", "L1", "L2"}},
        {"W(0)", {"A", "B"}},
        {"W(1)", {"A", "B"}},
        {"W(2)", {"A", "B"}}};
    // Each form, with @ for the atom, and its truth from the atom's.
    const std::vector<std::pair<std::string, bool (*)(bool)>> forms = {
        {"@", [](bool a) { return a; }},
        {"false || @", [](bool a) { return a; }},
        {"@ || false", [](bool a) { return a; }},
        {"(v == 1 && v == 2) || @", [](bool a) { return a; }},
        {"(v == 0 && v == 2) || @ || v == 3", [](bool a) { return a; }},
        {"true && @", [](bool a) { return a; }},
        {"!@", [](bool a) { return !a; }},
        {"!(false || @)", [](bool a) { return !a; }},
        {"@ imply v == 1", [](bool a) { return !a; }},
        {"(v == 0 ? @ : true)", [](bool a) { return a; }},
        {"(@ ? v == 0 : false)", [](bool a) { return a; }},
        {"@ == true", [](bool a) { return a; }},
        {"g(1) == 1 && @", [](bool a) { return a; }},
        {"@ && y <= 7", [](bool a) { return a; }},
    };
    // Every process in every one of its locations, the others in their
    // first.
    for (std::size_t p = 0; p < processes.size(); ++p) {
        Process& process = *m.system->processes[p];
        for (std::size_t here = 0; here < process.locations.size(); ++here) {
            // No delay follows, so y stays 0 and y <= 7 holds. The state can then be shared by all
            // the atoms and forms below.
            StateHolder state(m.system->getInitialState());
            state->setLocation(static_cast<uint32_t>(p), process.locations[here]);
            for (std::size_t q = 0; q < processes.size(); ++q) {
                for (std::size_t l = 0; l < processes[q].second.size(); ++l) {
                    const std::string atom = processes[q].first + "." + processes[q].second[l];
                    // The moved process is in location `here`; the others are still in their
                    // initial location, which is index 0 in both templates. With P moved to L1,
                    // P.L1 and W(0).A hold but P.L0 does not.
                    const bool holds = l == (q == p ? here : 0);
                    for (const auto& [form, truth] : forms) {
                        std::string text = form;
                        // Replaces the first @ only, so a form must contain exactly one.
                        text.replace(text.find('@'), 1, atom);
                        EXPECT_EQ(m.predicate(text)->evaluate(*state), truth(holds))
                            << text << " with " << processes[p].first << " in "
                            << processes[p].second[here];
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace compiler_testing
