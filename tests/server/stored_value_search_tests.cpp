// Searches over clock comparisons whose bound is a variable: the split set
// and the extrapolation take the values the variable can hold. A value the
// compiler overlooked would let a clock pass a bound it can never reach (the
// extrapolation keeps a clock's values apart only up to the bounds it is
// compared with); values it cannot hold would cost splits and states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/whole_search.h"
#include "dbm/bound.h"
#include "dbm/max_constants.h"
#include "server/job.h"
#include "tests/server/test_checker.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"

namespace {

// From S the process enters A, where x stays at most 50 and y is reset
// whenever it reached 1, after the update `store` has made the bound 100.
// A -> B needs x to exceed the bound: never, unless a bound of 3 (the
// initial value) were all the extrapolation knew of.
std::string model(const std::string& declarations, const std::string& parameters,
                  const std::string& store, const std::string& guard, const std::string& instance) {
    return "clock x, y; int v = 3;\n" + declarations + "\nprocess P(" + parameters +
           ") { state S, A { x <= 50 }, B; init S; trans S -> A { assign " + store +
           ", x = 0, y = 0; }, A -> A { guard y >= 1; assign y = 0; }, A -> B { guard " + guard +
           "; }; }\n" + instance + "\nsystem Q;\n";
}

TEST(StoredValueSearch, StoredBoundsKeepUnreachableStatesUnreachable) {
    struct Case {
        std::string declarations;
        std::string parameters;
        std::string store;
        std::string guard;
        std::string instance;
    };
    const std::string plain = "Q = P();";
    const Case cases[] = {
        {"", "", "v = 100", "x > v", plain},
        {"int[100,101] w;", "", "w = 101, v = w", "x > v", plain},
        {"int a[2]; int[0,1] k = 1;", "", "a[k] = 100", "x > a[1]", plain},
        {"void set() { v = 100; }", "", "set()", "x > v", plain},
        {"void set(int p) { v = p; }", "", "set(100)", "x > v", plain},
        {"int hundred() { return 100; }", "", "v = hundred()", "x > v", plain},
        {"void set() { for (i : int[99,100]) v = i; }", "", "set()", "x > v", plain},
        {"int[0,200] u = 3; void set(int[0,200] &r) { r = 100; }", "", "set(u)", "x > u", plain},
        {"", "int &r", "r = 100", "x > v", "Q = P(v);"},
        {"", "int p", "p = 100", "x > p", "Q = P(3);"},
    };
    for (const Case& k : cases) {
        const std::string text = model(k.declarations, k.parameters, k.store, k.guard, k.instance);
        SCOPED_TRACE(text);
        Checked checked(text.c_str(), CheckerOptions());
        EXPECT_EQ(checked.check("E<> Q.B"), JobFails);
        EXPECT_EQ(checked.check("E<> Q.A"), JobHolds);
    }
}

// A select edge stores each of its values.
TEST(StoredValueSearch, EverySelectedValueIsABound) {
    Checked checked(
        "clock x; int v = 3;\n"
        "process P() { state S, A { x <= 50 }, B; init S; trans S -> A { select i : int[100,120]; "
        "assign v = i, x = 0; }, A -> B { guard x > v; }; }\n"
        "Q = P();\nsystem Q;\n",
        CheckerOptions());
    EXPECT_EQ(checked.check("E<> Q.B"), JobFails);
    EXPECT_EQ(checked.check("E<> Q.A && v == 120"), JobHolds);
}

// Both the split set and the extrapolation constants get the stored
// values, also from a process compiled after the comparison.
TEST(StoredValueSearch, StoredBoundsReachSplitsAndExtrapolation) {
    Checked checked(
        "clock x, y; int v = 3;\n"
        "process P() { state A; init A; trans A -> A { guard x - y < v; }; }\n"
        "process R() { state A; init A; trans A -> A { assign v = 9; }; }\n"
        "system P, R;\n",
        CheckerOptions());
    NormalisationInfo info;
    checked.checker->getSystem()->accept(info);
    std::vector<NormalisationInfo::Difference> differences;
    info.getDifferences().forEach([&](const auto& d) { differences.push_back(d); });
    const std::vector<NormalisationInfo::Difference> expected = {{1, 2, dbm_lt(3)},
                                                                 {1, 2, dbm_lt(9)}};
    EXPECT_EQ(differences, expected);
    EXPECT_EQ(info.getLower(), (std::vector<int32_t>{0, 9, dbm_no_max_constant}));
    EXPECT_EQ(info.getUpper(), (std::vector<int32_t>{0, 9, dbm_no_max_constant}));
}

// A bound that is never stored into explores as the constant does, however
// wide its declared range: the same states, split along the same bound.
TEST(StoredValueSearch, AnUnchangedVariableBoundExploresAsItsConstant) {
    auto document = [](const std::string& declaration) {
        return "<nta><declaration>clock x, y; " + declaration +
               "</declaration><template><name>P</name><location id='a'><name>a</name>"
               "</location><location id='b'><name>b</name></location><init ref='a'/>"
               "<transition><source ref='a'/><target ref='b'/><label kind='guard'>x - y &lt; "
               "v</label></transition><transition><source ref='a'/><target ref='a'/>"
               "<label kind='assignment'>y = 0</label></transition></template>"
               "<system>system P;</system></nta>";
    };
    WholeSearch constant(document("const int v = 3;"), CheckerOptions());
    ASSERT_TRUE(constant.loaded());
    const SearchCounts expected = constant.check("A[] !P.b");
    EXPECT_EQ(expected.status, JobFails);
    for (const char* declaration : {"int v = 3;", "int[-32768,32767] v = 3;",
                                    "int[-300000,300000] v = 3;", "int[0,100000000] v = 3;"}) {
        SCOPED_TRACE(declaration);
        WholeSearch variable(document(declaration), CheckerOptions());
        ASSERT_TRUE(variable.loaded());
        const SearchCounts counts = variable.check("A[] !P.b");
        EXPECT_EQ(counts.status, expected.status);
        EXPECT_EQ(counts.expanded, expected.expanded);
        EXPECT_EQ(counts.stored, expected.stored);
    }
}

}  // namespace

// A value parameter the process writes holds more than its argument: a
// clock array indexed by it may name any cell its type allows. Taken for
// its argument alone, the clock read through it would look unused after A,
// be freed, and let B -> C pass a difference that stays at most 1. The
// global variable is the control.
TEST(StoredValueSearch, AWrittenValueParameterIndexesBeyondItsArgument) {
    struct Case {
        std::string declarations;
        std::string parameters;
        std::string store;
        std::string instance;
        std::string variable;
    };
    const Case cases[] = {
        {"", "int[0,1] v", "v = 1", "Q = P(0);", "Q.v"},
        {"", "int[0,1] v", "set(v)", "Q = P(0);", "Q.v"},
        {"", "int v", "v++", "Q = P(0);", "Q.v"},
        {"int[0,1] v = 0;", "", "v = 1", "Q = P();", "v"},
    };
    for (const Case& k : cases) {
        const std::string text =
            "clock x[2];\n" + k.declarations + "\nvoid set(int[0,1] &r) { r = 1; }\nprocess P(" +
            k.parameters + ") { state A { x[1] <= 1 }, B, C; init A; trans A -> B { assign " +
            k.store + ", x[0] = 0; }, B -> C { guard x[v] - x[0] > 1; }; }\n" + k.instance +
            "\nsystem Q;\n";
        SCOPED_TRACE(text);
        Checked checked(text.c_str(), CheckerOptions());
        EXPECT_EQ(checked.check("E<> Q.C"), JobFails);
        EXPECT_EQ(checked.check(("E<> Q.B && " + k.variable + " == 1").c_str()), JobHolds);
    }
}

// Bounds whose values reach far beyond what a clock may be compared with:
// ranges declared up to 2e9, where a store the analysis leaves undescribed
// (a compound assignment), a query's own terms and a function's int result
// count as the whole range. Evaluating such a bound is refused, so the
// extrapolation constants and the difference constraints go no further
// than the largest bound that can be evaluated: every search answers as
// with the ranges narrowed to the values used, and a bound of 2e9 itself is
// the query's error. Invariants keep x and y bounded, and c1 .. c6 are
// compared with nothing, so the zones stay few whatever the constants;
// eight clocks and more take the zone library's lane-wide paths.
namespace {

std::string wideBoundModel(const std::string& range, const std::string& reset) {
    return "int[0," + range + "] small = 5; int[0," + range + "] big = " + range +
           ";\nclock x, y, c1, c2, c3, c4, c5, c6;\n"
           "process P() { int f() { return small; }\n"
           "state A { x <= 20 && y <= 40 }, B { x <= 20 && y <= 40 }; init A;\n"
           "trans A -> B { guard x >= 2 && x <= small + 10; }, B -> A { guard x > small; "
           "assign x = 0, small += 0; },\n"
           "A -> A { guard y >= 30 && " +
           reset + "; assign y = 0; }; }\nsystem P;\n";
}

struct WideBoundCase {
    // The model compares y - x with small, not y alone.
    bool diagonal;
    int32_t normalisation;
    const char* query;
    int32_t status;
};

void checkWideAndNarrow(const WideBoundCase& k) {
    SCOPED_TRACE(k.query);
    const std::string reset = k.diagonal ? "y - x > small + 10" : "y > small + 20";
    CheckerOptions options;
    options.normalisationKind = k.normalisation;
    EXPECT_EQ(Checked(wideBoundModel("2000000000", reset).c_str(), options).check(k.query),
              k.status);
    EXPECT_EQ(Checked(wideBoundModel("10", reset).c_str(), options).check(k.query), k.status);
}

}  // namespace

// The lower and upper constants, shared and per location.
TEST(StoredValueSearch, BoundsBeyondTheClockLimitGiveLowerAndUpperConstantsAtTheLimit) {
    const WideBoundCase cases[] = {
        {false, 0, "E<> P.B && x == small", JobHolds},
        {false, 0, "E<> P.B && x == P.f()", JobHolds},
        {false, 3, "E<> P.B && x > small + 1 && x < small + 2", JobHolds},
        {false, 3, "E<> P.B && x > small + 15", JobFails},
    };
    for (const WideBoundCase& k : cases) checkWideAndNarrow(k);
    EXPECT_EQ(Checked(wideBoundModel("2000000000", "y > small").c_str(), CheckerOptions())
                  .check("E<> P.B && x == big"),
              JobError);
}

// The largest constants per location and the difference constraints.
TEST(StoredValueSearch, BoundsBeyondTheClockLimitKeepLocalAndDifferenceSearchesExact) {
    const WideBoundCase cases[] = {
        {false, 2, "E<> P.B && x > small", JobHolds},
        {false, 2, "E<> P.A && y > small + 35", JobFails},
        // In B at y == 40 with x at most 5 nothing is enabled, ever.
        {false, 0, "E<> deadlock && x == small", JobHolds},
        {true, 0, "E<> P.A && y - x == small", JobHolds},
        {true, 0, "E<> P.A && y - x > small + 35", JobFails},
        {true, 0, "E<> P.B && x - y == small", JobHolds},
    };
    for (const WideBoundCase& k : cases) checkWideAndNarrow(k);
}
