// Searches over clock comparisons whose bound is a variable: the split set
// and the extrapolation take the values the variable can hold. A value the
// compiler overlooked would let a clock pass a bound it can never reach (the
// extrapolation keeps a clock's values apart only up to the bounds it is
// compared with); values it cannot hold would cost splits and states. The
// verdict tables are asked under a grid of search options: how a state
// space is stored, reduced and extrapolated may hide a missed value or show
// it, never change the answer.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/diagonal_and_priority_models.h"
#include "bench/whole_search.h"
#include "dbm/bound.h"
#include "dbm/max_constants.h"
#include "server/job.h"
#include "tests/server/search_setting.h"
#include "tests/server/test_checker.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"

namespace {

using test_setting::Setting;
using test_setting::describe;
using test_setting::optionsOf;

// Every pair of values of any two options occurs in some setting.
const Setting kSettings[] = {
    {0, 0, 2, 3, 1, 3}, {1, 2, 1, 3, 0, 2}, {2, 1, 2, 0, 0, 1}, {0, 3, 0, 2, 0, 0},
    {2, 2, 1, 2, 1, 4}, {1, 2, 0, 1, 1, 1}, {0, 1, 0, 0, 1, 2}, {2, 3, 1, 1, 0, 3},
    {2, 0, 0, 3, 0, 4}, {1, 0, 1, 0, 1, 0}, {1, 3, 2, 0, 1, 4}, {1, 1, 1, 2, 0, 3},
    {0, 3, 1, 3, 1, 1}, {2, 0, 2, 1, 1, 2}, {0, 1, 0, 1, 0, 4}, {0, 2, 0, 0, 0, 3},
    {1, 2, 2, 1, 1, 0}, {1, 0, 2, 2, 0, 1}, {2, 1, 0, 3, 1, 0}, {2, 3, 0, 2, 1, 2},
};

// The answer a setting gives to a reachability query (E<> or A[]) whose
// exact verdict is `holds`: bit-state hashing is sure only of a state it
// found, the convex hull only of a state it did not find.
int32_t answerOf(const std::string& query, bool holds, const Setting& s) {
    const bool found = query.rfind("E<>", 0) == 0 ? holds : !holds;
    if (found && s.representation == 3) return JobMaybe;
    if (!found && s.representation == 2) return JobMaybe;
    return holds ? JobHolds : JobFails;
}

struct Verdict {
    std::string query;
    bool holds;
};

// Setting up a search costs the sanitizers most of their time: there a
// table's row k takes only the settings whose index is k modulo this.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSettingStride = 4;
#else
constexpr std::size_t kSettingStride = 1;
#endif

// Asks the queries of the model, in order on one checker, under every
// setting (a share of them for table row `row` in the sanitizer build).
void expectVerdicts(const std::string& text, const std::vector<Verdict>& verdicts,
                    std::size_t row) {
    SCOPED_TRACE(text);
    for (std::size_t k = row % kSettingStride; k < std::size(kSettings); k += kSettingStride) {
        const Setting& setting = kSettings[k];
        SCOPED_TRACE(describe(setting));
        Checked checked(text.c_str(), optionsOf(setting));
        for (const Verdict& verdict : verdicts) {
            EXPECT_EQ(checked.check(verdict.query.c_str()),
                      answerOf(verdict.query, verdict.holds, setting))
                << verdict.query;
        }
    }
}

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
    // g is stored into through an inline-if, one of whose branches is a
    // function's reference parameter.
    const std::string inlineIf = "int[0,200] g = 3, h = 3;";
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
        {inlineIf + "void f(int[0,200] &r, bool c) { (c ? r : g) = 100; }", "", "f(h, false)",
         "x > g", plain},
        {inlineIf + "void f(int[0,200] &r, bool c) { (c ? g : r) = 100; }", "", "f(h, true)",
         "x > g", plain},
        {inlineIf + "void f(int[0,200] &r, bool c) { (c ? r : g) += 97; }", "", "f(h, false)",
         "x > g", plain},
        {inlineIf + "void f(int[0,200] &r, bool c) { for (i : int[1,97]) ++(c ? r : g); }", "",
         "f(h, false)", "x > g", plain},
        {inlineIf + "void f(int[0,200] &r, bool c) { (c ? r : (c ? h : g)) = 100; }", "",
         "f(h, false)", "x > g", plain},
        {inlineIf + "void set(int[0,200] &s) { s = 100; }\n"
                    "void f(int[0,200] &r, bool c) { set(c ? r : g); }",
         "", "f(h, false)", "x > g", plain},
        {"int[0,200] g[2] = {3, 3}, h[2];\n"
         "void f(int[0,200] &r[2], bool c) { (c ? r : g)[1] = 100; }",
         "", "f(h, false)", "x > g[1]", plain},
        // A structure a function returns.
        {"typedef struct { int[0,200] a; } T; T mk() { T t = {100}; return t; } bool c;", "",
         "v = c ? 5 : mk().a", "x > v", plain},
        {"typedef struct { int[0,200] a; } T; T mk() { T t = {100}; return t; } bool c; T u, w;",
         "", "w = c ? u : mk()", "x > w.a", plain},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& k = cases[row];
        expectVerdicts(model(k.declarations, k.parameters, k.store, k.guard, k.instance),
                       {{"E<> Q.B", false}, {"E<> Q.A", true}}, row);
    }
}

// A query's clock bound may call a function of the model with arguments of
// its own: the bound takes the values of those calls, whatever the model's
// own calls give. In A x stays at most 50 and never passes 100.
TEST(StoredValueSearch, QueriesCallingFunctionsKeepTheirBounds) {
    struct Case {
        std::string declarations;
        std::string update;
    };
    const std::string identity = "int f(int k) { return k; }";
    const Case cases[] = {
        {identity, ""},
        {"int g(int k) { return k; } int f(int k) { return g(k); }", ""},
        {"int f(int k) { int m = k; return m; }", ""},
        {"int f(int k) { int m; m = k + 1; return m - 1; }", ""},
        // The model's own calls give smaller values.
        {"int v; " + identity, ", v = f(1)"},
        {"int v; int f(int k) { return k; } int g(int k) { return f(k); }", ", v = g(0)"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& k = cases[row];
        const std::string text = "clock x, y;\n" + k.declarations +
                                 "\nprocess P() { state A { x <= 50 }; init A; trans A -> A { "
                                 "guard y >= 1; assign y = 0" +
                                 k.update + "; }; }\nsystem P;\n";
        expectVerdicts(text,
                       {{"E<> x > f(100)", false},
                        {"A[] x <= f(50)", true},
                        {"E<> exists (i : int[99,100]) x > f(i)", false},
                        {"A[] forall (i : int[50,51]) x <= f(i)", true},
                        {"E<> x > 2 * f(50)", false},
                        {"E<> x == f(50)", true}},
                       row);
    }
}

// A bound that is a field of a call's result, at any depth, directly, through
// a conditional or through a process's function in a query, has the values
// of its declared range; a bound of a smaller range would let x pass 50.
// In A x stays at most 50.
TEST(StoredValueSearch, FieldsOfCallResultsBoundByTheirDeclaredRanges) {
    struct Case {
        std::string guard;
        bool reachable;
    };
    const Case cases[] = {
        {"x > mk(60).p", false},
        {"x > mk(40).q", true},
        {"x > mu(49).r.q", false},
        {"x > mu(48).r.q", true},
        {"x > (c ? mk(1) : mk(60)).p", false},
        {"x > (c ? own : mu(60).r).p", false},
        {"x > get(60).p", false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& k = cases[row];
        const std::string text =
            "clock x, y;\ntypedef struct { int[0,100] p; int[0,100] q; } S;\n"
            "typedef struct { S r; int[0,3] k; } U; bool c;\n"
            "S mk(int v) { S s; s.p = v; s.q = v + 1; return s; }\n"
            "U mu(int v) { U u; u.r = mk(v); return u; }\n"
            "process P() { S own = {40, 40}; S get(int v) { return mk(v); }\n"
            "state A { x <= 50 }, B; init A; trans A -> A { guard y >= 1; assign y = 0; },\n"
            "A -> B { guard " +
            k.guard + "; }; }\nQ = P();\nsystem Q;\n";
        expectVerdicts(text,
                       {{"E<> Q.B", k.reachable},
                        {"E<> Q.A && x > Q.get(49).q", false},
                        {"E<> Q.A && x > Q.get(48).q", true},
                        {"E<> Q.A && x >= (c ? Q.own : mu(50).r).p", true},
                        {"E<> Q.A && x > mu(50).r.p", false}},
                       row);
    }
}

// A query's clock bound may name a process's variable, constant or function
// whose range the process's parameter gives: the range is the member's own,
// for a set member named by a constant, a variable or a quantified index
// alike. In a x stays at most 70; v and f() are id + 68, cr is id, cv 3.
TEST(StoredValueSearch, MembersNamedByQueriesHaveTheirOwnRanges) {
    const std::string text =
        "clock x, y; int[0,2] n;\n"
        "process P(const int[0,2] id) { const int cv = 3; const int[0,id+40] cr = id;\n"
        "int[0,id+70] v = id + 68; int[0,id+70] f() { return id + 68; }\n"
        "state a { x <= 70 }; init a; trans a -> a { guard y >= 1; assign y = 0; }; }\n"
        "Q = P(1);\nsystem Q, P;\n";
    Checked checked(text.c_str(), CheckerOptions());
    const Verdict verdicts[] = {
        {"E<> Q.a && x > Q.v", true},
        {"E<> Q.a && x > Q.f() + 1", false},
        {"E<> Q.a && x >= Q.f() + 1", true},
        {"E<> Q.a && x > Q.cv + 67", false},
        {"E<> Q.a && x > Q.cr + 68", true},
        {"E<> Q.a && x > Q.cr + 69", false},
        {"E<> P(2).a && x > P(2).v", false},
        {"E<> P(1).a && x > P(1).v", true},
        {"E<> P(0).a && x > P(0).f() + 1", true},
        {"E<> P(n).a && x > P(n).f() + 2", false},
        {"E<> P(n).a && x >= P(n).f() + 2", true},
        {"E<> exists (i : int[0,2]) P(i).a && x > P(i).f() + 2 - i", false},
        {"E<> exists (i : int[0,2]) P(i).a && x > P(i).v + 1 - i", true},
    };
    for (const Verdict& verdict : verdicts) {
        EXPECT_EQ(checked.check(verdict.query.c_str()), verdict.holds ? JobHolds : JobFails)
            << verdict.query;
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
// values, also from a process compiled after the comparison. With its two
// values the bound is taken by evaluation: a search splits along those it
// meets, and one that takes every value along both.
TEST(StoredValueSearch, StoredBoundsReachSplitsAndExtrapolation) {
    Checked checked(
        "clock x, y; int v = 3;\n"
        "process P() { state A; init A; trans A -> A { guard x - y < v; }; }\n"
        "process R() { state A; init A; trans A -> A { assign v = 9; }; }\n"
        "system P, R;\n",
        CheckerOptions());
    NormalisationInfo info;
    checked.checker->getSystem()->accept(info);
    EXPECT_TRUE(info.getDifferences().empty());
    EXPECT_TRUE(info.hasBoundsByEvaluation());
    info.splitEveryValue();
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

// A clock compared with a counter that a guard stops at 4
// (shape_models::clockAgainstCounter): declared int[0,4], as plain int or
// as int[-100000,100000], the counter takes the same values, so every kind
// of query explores the same states in as many searches with the same
// verdict and trace, with one process and two, under every order and trace
// option. (Random order draws the same numbers for each declaration.)
TEST(StoredValueSearch, AGuardedCounterExploresAsItsNarrowDeclaration) {
    struct Query {
        const char* text;
        int32_t verdict;
    };
    const Query queries[] = {
        {"E<> P0.L1", JobFails}, {"A[] not deadlock", JobHolds}, {"P0.L0 --> P0.L1", JobFails},
        {"E[] P0.L0", JobHolds}, {"A<> P0.L1", JobFails},        {"E<> P0.L0 && P0.v == 4", JobHolds},
    };
    // One checker at a time: the diagram package that deadlock and
    // liveness searches use is shared.
    auto searchAll = [&](const std::string& type, int processes, const CheckerOptions& options) {
        std::vector<SearchCounts> all;
        WholeSearch checker(shape_models::clockAgainstCounter(type, processes), options);
        EXPECT_TRUE(checker.loaded());
        if (!checker.loaded()) return all;
        for (const Query& query : queries) {
            std::srand(7);
            all.push_back(checker.check(query.text));
        }
        return all;
    };
    for (int processes = 1; processes <= 2; ++processes) {
        for (int32_t order = 0; order <= 2; ++order) {
            for (int32_t trace = 0; trace <= 3; ++trace) {
                CheckerOptions options;
                options.order = order;
                options.trace = trace;
                SCOPED_TRACE(std::to_string(processes) + " processes, order " +
                             std::to_string(order) + ", trace " + std::to_string(trace));
                const std::vector<SearchCounts> expected =
                    searchAll("int[0,4]", processes, options);
                ASSERT_EQ(expected.size(), std::size(queries));
                for (const char* type : {"int", "int[-100000,100000]"}) {
                    SCOPED_TRACE(type);
                    const std::vector<SearchCounts> counts = searchAll(type, processes, options);
                    ASSERT_EQ(counts.size(), std::size(queries));
                    for (std::size_t k = 0; k < std::size(queries); ++k) {
                        SCOPED_TRACE(queries[k].text);
                        EXPECT_EQ(expected[k].status, queries[k].verdict);
                        EXPECT_EQ(counts[k].status, expected[k].status);
                        EXPECT_EQ(counts[k].searches, expected[k].searches);
                        EXPECT_EQ(counts[k].expanded, expected[k].expanded);
                        EXPECT_EQ(counts[k].stored, expected[k].stored);
                        EXPECT_EQ(counts[k].traceLength, expected[k].traceLength);
                    }
                }
            }
        }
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
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& k = cases[row];
        const std::string text = "clock x[2];\n" + k.declarations +
                                 "\nvoid set(int[0,1] &r) { r = 1; }\nprocess P(" + k.parameters +
                                 ") { state A { x[1] <= 1 }, B, C; init A; trans A -> B { assign " +
                                 k.store + ", x[0] = 0; }, B -> C { guard x[v] - x[0] > 1; }; }\n" +
                                 k.instance + "\nsystem Q;\n";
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
