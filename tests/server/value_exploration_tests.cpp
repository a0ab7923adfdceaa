// The exploration of the values a network's variables take, with every
// clock constraint taken as satisfiable, and the clock bounds narrowed to
// them: what it finds through functions, receivers, selects and refused
// stores, where it stops without an answer, and which comparisons and
// queries it serves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/checker_options.h"
#include "tests/server/test_checker.h"
#include "verifier/filters/clock_bound_reach.h"
#include "verifier/filters/value_exploration.h"
#include "verifier/model/clock_constraint.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

// A model's compiled network, explored; the tables the lookups read live
// as long as the checker.
struct Explored {
    Explored(const char* text, ValueExplorationLimits limits = {})
        : checked(text, CheckerOptions()) {
        System* system = checked.checker->getSystem();
        if (system == nullptr) {
            ADD_FAILURE() << "not compiled: " << text;
            return;
        }
        exploration =
            exploreValues(*system, static_cast<uint32_t>(VariableInfo::meta().size()), limits);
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
    // Which parts of a guard a search evaluates can depend on its zone.
    const Explored outOfRange(
        "int a[2]; int i; process P() { state A; init A; "
        "trans A -> A { guard a[i] == 0; assign i = i + 1; }; } system P;");
    EXPECT_FALSE(outOfRange.exploration.complete);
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
        EXPECT_TRUE(checked.checker->boundValuesNarrowed());
        EXPECT_EQ(checked.checker->exploredValueStates(), 3u);
        const std::vector<ValueSet> bounds = boundValues(*checked.checker->getSystem());
        ASSERT_EQ(bounds.size(), 1u);
        // x >= v is 0 - x <= -v.
        EXPECT_EQ(bounds[0], of({{0, 0}, {1000, 1000}}));
        EXPECT_EQ(checked.check("E<> P.C && x < 1000"), JobFails);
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
    EXPECT_TRUE(checked.checker->boundValuesNarrowed());
    EXPECT_EQ(checked.checker->exploredValueStates(), 4u);
    EXPECT_EQ(checked.check("E<> P.A && v == 3 && x > 2"), JobHolds);
}

}  // namespace
