// The exploration of the values a network's variables take, with every
// clock constraint taken as satisfiable, and the clock bounds narrowed to
// them: what it finds through functions, receivers, selects and refused
// stores, which variables its parts keep, where it stops without an
// answer, when it runs, and which comparisons and queries it serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "server/checker_options.h"
#include "server/command_loop.h"
#include "server/command_table.h"
#include "server/server_state.h"
#include "tests/server/test_checker.h"
#include "verifier/filters/clock_bound_reach.h"
#include "verifier/filters/value_exploration.h"
#include "verifier/model/clock_constraint.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

// A model's compiled network, explored with every variable followed, or
// under the projection the compiler makes for the network's clock bounds;
// the tables the lookups read live as long as the checker.
struct Explored {
    explicit Explored(const char* text, ValueExplorationLimits limits = {}, bool projected = false)
        : checked(text, CheckerOptions()) {
        System* system = checked.checker->getSystem();
        if (system == nullptr) {
            ADD_FAILURE() << "not compiled: " << text;
            return;
        }
        const auto metas = static_cast<uint32_t>(VariableInfo::meta().size());
        if (projected) {
            const ValueProjection projection = checked.checker->getCompiler()->valueProjection({});
            for (uint32_t v : projection.ordinary)
                followed.push_back(VariableInfo::ordinary()[v].name);
            exploration = exploreValues(*system, metas, projection, limits);
        } else {
            exploration = exploreValues(*system, metas, limits);
        }
    }

    ValueSet valuesOf(const char* name) const {
        const int32_t index = VariableInfo::ordinary().find(name);
        if (index < 0 || static_cast<std::size_t>(index) >= exploration.values.ordinary.size()) {
            ADD_FAILURE() << "no variable " << name;
            return {};
        }
        return exploration.values.ordinary[static_cast<std::size_t>(index)];
    }

    Checked checked;
    ValueExploration exploration;
    // The names of the variables the projection follows.
    std::vector<std::string> followed;
};

ValueSet of(std::vector<ValueSet::Run> runs) {
    return ValueSet::of(std::move(runs));
}

TEST(ValueExploration, FindsWhatTheNetworkStoresAndNothingElse) {
    struct Row {
        const char* what;
        const char* text;
        ValueSet values;
    };
    const Row rows[] = {
        {"a function's update",
         "int v; void step() { if (v < 7) v = v + 1; else v = 0; }\n"
         "process P() { state A; init A; trans A -> A { assign step(); }; } system P;",
         of({{0, 7}})},
        {"a broadcast receiver's",
         "int v; broadcast chan go;\n"
         "process S() { state A; init A; trans A -> A { sync go!; }; }\n"
         "process R() { state A; init A; trans A -> A { guard v < 5; sync go?; assign v = v + 1; "
         "}; }\nsystem S, R;",
         of({{0, 5}})},
        {"a select handed to a function",
         "int v; void set(int a) { v = a; }\n"
         "process P() { state A; init A; trans A -> A { select s : int[0,7]; assign set(s); }; }"
         "\nsystem P;",
         of({{0, 7}})},
        {"a function no edge calls",
         "int v = 400; void jump() { v = v + 500; }\n"
         "process P() { state A; init A; trans A -> A { }; } system P;",
         of({{400, 400}})},
        {"stores out of range, dropped",
         "int[0,10] v; process P() { state A; init A; trans A -> A { assign v = v + 4; }; } "
         "system P;",
         of({{0, 0}, {4, 4}, {8, 8}})},
        // The invariant keeps x below 2, so no run reaches B: taken as
        // satisfiable, the guard lets the exploration store 9.
        {"clock constraints taken as satisfiable",
         "clock x; int v; process P() { state A { x <= 2 }, B; init A; "
         "trans A -> B { guard x > 5; assign v = 9; }; } system P;",
         of({{0, 0}, {9, 9}})},
        // Committed locations restrict which processes move, whatever the
        // clocks: Q never moves while P waits in its committed C.
        {"committed locations",
         "int v; process P() { state A, B; commit A; init A; trans A -> B { }; }\n"
         "process Q() { state A; init A; trans A -> A { guard v < 3; assign v = v + 1; }; }\n"
         "system P, Q;",
         of({{0, 3}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Explored explored(row.text);
        EXPECT_TRUE(explored.exploration.complete);
        EXPECT_EQ(explored.valuesOf("v"), row.values);
    }
}

TEST(ValueExploration, StopsWithoutAnAnswerPastItsLimitsOrAtAGuardItCannotEvaluate) {
    const char* counter =
        "int v; process P() { state A; init A; trans A -> A { guard v < 100; assign v = v + 1; "
        "}; } system P;";
    EXPECT_TRUE(Explored(counter).exploration.complete);
    EXPECT_EQ(Explored(counter).exploration.states, 101u);
    const Explored fewStates(counter, {10, 1u << 20});
    EXPECT_FALSE(fewStates.exploration.complete);
    EXPECT_LE(fewStates.exploration.states, 12u);
    EXPECT_FALSE(Explored(counter, {1u << 16, 20}).exploration.complete);
    // Parts of two words (the location and v): fifteen fit in 30.
    const Explored fewWords(counter, {1u << 16, 1u << 20, 30});
    EXPECT_FALSE(fewWords.exploration.complete);
    EXPECT_EQ(fewWords.exploration.words, 30u);
    // Each step takes a call and a thousand loop iterations.
    const char* looping =
        "int v; void step() { int i; for (i = 0; i < 1000; i++) { } v = v + 1; }\n"
        "process P() { state A; init A; trans A -> A { guard v < 100; assign step(); }; } system "
        "P;";
    const Explored allSteps(looping);
    EXPECT_TRUE(allSteps.exploration.complete);
    EXPECT_GT(allSteps.exploration.steps, 100000u);
    const Explored fewSteps(looping, {1u << 16, 1u << 20, 1u << 21, 50000});
    EXPECT_FALSE(fewSteps.exploration.complete);
    EXPECT_FALSE(fewSteps.exploration.outOfMemory);
    EXPECT_LE(fewSteps.exploration.steps, 50000u);
    EXPECT_LE(fewSteps.exploration.states, 52u);
    // Which parts of a guard a search evaluates can depend on its zone.
    const Explored outOfRange(
        "int a[2]; int i; process P() { state A; init A; "
        "trans A -> A { guard a[i] == 0; assign i = i + 1; }; } system P;");
    EXPECT_FALSE(outOfRange.exploration.complete);
}

// c steps by 300 through a function, and x is compared with it: the
// analysis gives it every value up to 2,999, beyond the network's scale.
// `declarations`, `guard`, `step` and `edges` add to the network what a
// row tests.
std::string counterBeside(const std::string& declarations, const std::string& guard,
                          const std::string& step, const std::string& edges,
                          const std::string& processes = "") {
    return "clock x; int[0,3000] c; " + declarations + "\nvoid step() { c = (c + 300) % 3000; " +
           step + " }\nprocess P() { state A, B; init A; trans A -> A { " + guard +
           " assign step(), x = 0; }, A -> B { guard x >= c && c == 600; }" + edges + "; }\n" +
           processes + "system P" + (processes.empty() ? "" : ", R") + ";";
}

// A discrete part keeps the locations and what the clock bounds are
// computed from: the variables they read, and what the updates that may
// change those, and their guards, read; what the synchronisations and the
// guards of broadcast receivers read. Variables nothing of that reads add
// nothing, however large: the parts are those of c alone.
TEST(ValueExploration, KeysEachPartOnWhatTheClockBoundsAreComputedFrom) {
    for (const char* size : {"1", "5000"}) {
        SCOPED_TRACE(size);
        const std::string text = counterBeside(std::string("int a[") + size + "];", "", "", "");
        const Explored explored(text.c_str(), {}, true);
        EXPECT_TRUE(explored.exploration.complete);
        // Ten values of c in A, and 600 in B.
        EXPECT_EQ(explored.exploration.states, 11u);
        EXPECT_EQ(explored.exploration.words, 22u);
    }
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::string> followed;
    };
    const Row rows[] = {
        {"a variable the counter's update reads",
         counterBeside("int a[2];", "", "c = (c + a[1]) % 3000;", ""),
         {"c", "a[0]", "a[1]"}},
        {"a variable the counter's guard reads",
         counterBeside("int g;", "guard g == 0;", "", ""),
         {"c", "g"}},
        {"a variable the counter's update writes alone",
         counterBeside("int w;", "", "w = c;", ""),
         {"c"}},
        {"a variable an edge of its own reads and writes",
         counterBeside("int h;", "", "", ", A -> A { guard h < 5; assign h = h + 1; }"),
         {"c"}},
        {"a counter stepped through a reference",
         counterBeside("int d; void add(int[0,3000] &r) { r = (r + d) % 3000; }", "", "add(c);",
                       ""),
         {"c", "d"}},
        {"the guard of a broadcast receiver",
         counterBeside("broadcast chan go; int r;", "sync go!;", "", "",
                       "process R() { state W; init W; trans W -> W { guard r == 0; sync go?; "
                       "}; }\n"),
         {"c", "r"}},
        {"a channel's index",
         counterBeside("chan ch[2]; int k;", "sync ch[k]!;", "", "",
                       "process R() { state W; init W; trans W -> W { sync ch[k]?; }; }\n"),
         {"c", "k"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Explored explored(row.text.c_str(), {}, true);
        EXPECT_TRUE(explored.exploration.complete);
        std::vector<std::string> expected = row.followed;
        std::sort(expected.begin(), expected.end());
        std::sort(explored.followed.begin(), explored.followed.end());
        EXPECT_EQ(explored.followed, expected);
        EXPECT_EQ(explored.checked.check("E<> P.B && x >= 600"), JobHolds);
    }
}

// A command of a test's session that writes the parts the exploration of
// values went through and whether the bounds were narrowed.
void writeExploredParts(ServerState& state, std::istream&, std::ostream& out) {
    const ModelChecker* checker = state.cachedChecker.get();
    out << "explored " << (checker != nullptr ? checker->exploredValueStates() : 0) << " "
        << (checker != nullptr && checker->boundValuesNarrowed() ? 1 : 0) << "\n";
}

const Command* withExploredParts(const char* word, std::size_t length) {
    static const Command explored{"explored", writeExploredParts};
    if (std::string_view(word, length) == explored.name) return &explored;
    return lookupCommand(word, length);
}

// The values are explored when the first query needs them, not when the
// model is loaded: a session that only simulates never pays for them.
TEST(ValueExploration, RunsForTheFirstQueryThatNeedsItNeverForSimulation) {
    const std::string session =
        "newXMLSystem2\n<nta><declaration>int[0,3000] c; clock x; void step() { c = "
        "(c + 300) % 3000; }</declaration><template><name>P</name><location id='a'><name>A</name>"
        "</location><location id='b'><name>B</name></location><init ref='a'/><transition>"
        "<source ref='a'/><target ref='a'/><label kind='assignment'>step(), x = 0</label>"
        "</transition><transition><source ref='a'/><target ref='b'/><label kind='guard'>x &gt;= "
        "c &amp;&amp; c == 600</label></transition></template><system>system P;</system></nta>\n"
        ".\ngetInitialState\ngetTransitions\n0\n.\n.\n0\n.\n";
    ServerState state;
    std::istringstream in(session + "explored\nmodelCheck\nE<> P.B\n.\nexplored\n");
    std::ostringstream out;
    ASSERT_EQ(serveClient(state, in, out, withExploredParts), 0);
    const std::string answers = out.str();
    ASSERT_EQ(answers.find("error"), std::string::npos) << answers;
    // Parts explored, and whether the bounds were narrowed, after the
    // simulation and after the query.
    const std::size_t query = answers.find("explored 0 0\nok\nT\n");
    EXPECT_NE(query, std::string::npos) << answers;
    EXPECT_NE(answers.find("explored 11 1\n", query), std::string::npos) << answers;
}

// Past its budget of evaluation steps (a million: here a few calls of a
// function of 300,000), the exploration leaves the analysis's values, and
// the queries answer as they would with the values explored.
TEST(ValueExploration, PastItsBudgetLeavesTheAnalysisValues) {
    Checked checked(
        "clock x; int[0,3000] c;\n"
        "void step() { int[0,300000] i; for (i = 0; i < 300000; i++) { } c = (c + 300) % 1200; }\n"
        "process P() { state A, B; init A; trans A -> A { assign step(), x = 0; }, "
        "A -> B { guard x >= c && c == 600; }; } system P;",
        CheckerOptions());
    EXPECT_EQ(checked.check("E<> P.B && x > 600"), JobHolds);
    EXPECT_GT(checked.checker->exploredValueStates(), 0u);
    EXPECT_FALSE(checked.checker->boundValuesNarrowed());
    EXPECT_EQ(checked.check("E<> P.A && c == 100"), JobFails);
}

// The values of every comparison in the network's guards and invariants.
std::vector<ValueSet> boundValues(System& system) {
    std::vector<ValueSet> found;
    forEachClockComparison(system,
                           [&found](const ClockConstraint& c) { found.push_back(*c.values); });
    return found;
}

// v = v - v + 1000 keeps the analysis of stored values from bounding v: it
// takes every int.
TEST(ValueExploration, NarrowsTheClockBoundsOfTheNetworkAndOfQueries) {
    // x >= v: the network gives v 0 and 1000.
    {
        Checked checked(
            "clock x; int v; void set() { v = v - v + 1000; }\n"
            "process P() { state A, B, C; init A; trans A -> B { assign set(); }, "
            "B -> C { guard x >= v; }; } system P;",
            CheckerOptions());
        EXPECT_EQ(checked.check("E<> P.C && x < 1000"), JobFails);
        EXPECT_TRUE(checked.checker->boundValuesNarrowed());
        EXPECT_EQ(checked.checker->exploredValueStates(), 3u);
        const std::vector<ValueSet> bounds = boundValues(*checked.checker->getSystem());
        ASSERT_EQ(bounds.size(), 1u);
        // x >= v is 0 - x <= -v.
        EXPECT_EQ(bounds[0], of({{0, 0}, {1000, 1000}}));
    }
    // A bound read through a function's result keeps the analysis' values:
    // which calls give which result is not followed.
    {
        Checked checked(
            "clock x; int v; void set() { v = v - v + 1000; } int f() { return v; }\n"
            "process P() { state A, B, C; init A; trans A -> B { assign set(); }, "
            "B -> C { guard x >= f(); }; } system P;",
            CheckerOptions());
        const std::vector<ValueSet> bounds = boundValues(*checked.checker->getSystem());
        ASSERT_EQ(bounds.size(), 1u);
        EXPECT_GT(bounds[0].count(), 2u);
        EXPECT_EQ(checked.check("E<> P.C && x < 1000"), JobFails);
    }
    // Nothing is explored where no bound reaches far: v's values are
    // within the scale of the network's own constants.
    {
        Checked checked(
            "clock x; int[0,300] v; process P() { state A, B; init A; "
            "trans A -> A { guard v < 200; assign v = v + 100; }, A -> B { guard x >= v && x < "
            "900; "
            "}; } system P;",
            CheckerOptions());
        EXPECT_EQ(checked.check("E<> P.B && x > 200"), JobHolds);
        EXPECT_EQ(checked.checker->exploredValueStates(), 0u);
    }
    // A query that compares a clock with such a variable has the values
    // explored first; the network alone did not need them.
    {
        Checked checked(
            "clock x; int v; void set() { v = v - v + 1000; }\n"
            "process P() { state A, B; init A; trans A -> B { assign set(); }; } system P;",
            CheckerOptions());
        EXPECT_EQ(checked.checker->exploredValueStates(), 0u);
        EXPECT_EQ(checked.check("E<> P.B && x > v + 5"), JobHolds);
        EXPECT_EQ(checked.checker->exploredValueStates(), 2u);
        EXPECT_TRUE(checked.checker->boundValuesNarrowed());
    }
    // A later query that compares a clock with a variable the exploration
    // did not follow has the values explored again, that variable followed
    // too; one whose variables were followed does not.
    {
        Checked checked(
            "clock x; int v; int w; void set() { v = v - v + 1000; } "
            "void setW() { w = w - w + 2000; }\n"
            "process P() { state A, B; init A; trans A -> B { assign set(); }; }\n"
            "process Q() { state A, B; init A; trans A -> B { assign setW(); }; } system P, Q;",
            CheckerOptions());
        EXPECT_EQ(checked.check("E<> P.B && x > v + 5"), JobHolds);
        EXPECT_EQ(checked.checker->valueExplorations(), 1u);
        EXPECT_EQ(checked.check("E<> Q.B && x > w + 5 && x < 2000"), JobFails);
        EXPECT_EQ(checked.checker->valueExplorations(), 2u);
        EXPECT_EQ(checked.check("E<> P.B && x > v + w"), JobHolds);
        EXPECT_EQ(checked.checker->valueExplorations(), 2u);
        EXPECT_EQ(checked.checker->exploredValueStates(), 4u);
    }
}

// The depth counter a shortest trace adds counts every step: taken into the
// discrete part, it would keep the exploration going to its limit.
TEST(ValueExploration, FollowsNoVariableTheCheckerAdds) {
    CheckerOptions options;
    options.trace = 2;
    Checked checked(
        "clock x; int v; void step() { v = v - v + (v + 1) % 4; }\n"
        "process P() { state A; init A; trans A -> A { assign step(); }, A -> A { guard x > v; "
        "}; } system P;",
        options);
    EXPECT_EQ(checked.check("E<> P.A && v == 3 && x > 2"), JobHolds);
    EXPECT_TRUE(checked.checker->boundValuesNarrowed());
    EXPECT_EQ(checked.checker->exploredValueStates(), 4u);
}

}  // namespace
