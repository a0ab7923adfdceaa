// Comparisons of two clocks whose bound is a variable with many possible
// values: the difference normalisation splits zones only along the values
// the search meets (DifferenceBoundLog), and a search that meets a value it
// did not split along is run again with it. The tables count the searches
// and the difference constraints the normalisation ends up holding, which
// follow the values reached, not the width of the bound's range; the
// verdicts are those of the same models split along every value.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench/whole_search.h"
#include "server/job.h"
#include "tests/server/test_checker.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"

namespace {

// Text with every "TYPE" replaced by `type`.
std::string typed(std::string text, const std::string& type) {
    for (std::size_t at = text.find("TYPE"); at != std::string::npos; at = text.find("TYPE", at)) {
        text.replace(at, 4, type);
    }
    return text;
}

// From s, x - y <= v leads to t, which adds 2 * cnt to v; from t, while
// cnt < 6, back to s, counting. v meets 1, 3, 7, 13, 21 and 31 at s, seven
// of the values of its type, whatever the type.
const char* const kCounting =
    "TYPE v = 1; int cnt;\n"
    "process T() { clock x, y; state s, t; init s;\n"
    "  trans s -> t { guard x - y <= v; assign v = v + cnt * 2, y = 0; },\n"
    "        t -> s { guard cnt < 6; assign cnt = cnt + 1, x = 0; }; }\n"
    "P1 = T();\nsystem P1;\n";

struct Shape {
    const char* what;
    // With "TYPE" for the type of the variable the bound reads.
    std::string model;
    const char* query;
    int32_t verdict;
    // With the bound's type int: searches, and the difference constraints
    // the normalisation held in the last one.
    uint32_t searches;
    uint64_t differences;
    // Whether the model stays within int[0,63], whose 64 values are split
    // along in one search: its verdict is compared.
    bool fitsNarrow = true;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The constraints the normalisation of the checker's last search split
// along: the network's own, and those the search logged.
uint64_t splitAlong(const Checked& checked) {
    System* system = checked.checker->getSystem();
    NormalisationInfo info;
    system->accept(info);
    info.addEvaluated(*system->differenceBounds());
    return info.getDifferences().size();
}

TEST(DifferenceBoundSearch, ShapesOfAManyValuedBoundSplitAlongTheValuesReached) {
    const std::string counting = kCounting;
    const std::string twoProcesses = replaced(counting, "P1 = T();\nsystem P1;",
                                              "P1 = T(); P2 = T();\nsystem P1, P2;");
    const std::string called =
        replaced(replaced(counting, "int cnt;", "int cnt; int bound() { return v; }"),
                 "guard x - y <= v", "guard x - y <= bound()");
    const std::string element =
        "TYPE a[2] = {1, 1}; int cnt;\n"
        "process T() { clock x, y; state s, t; init s;\n"
        "  trans s -> t { guard x - y <= a[1]; assign a[1] = a[1] + cnt * 2, y = 0; },\n"
        "        t -> s { guard cnt < 6; assign cnt = cnt + 1, x = 0; }; }\n"
        "P1 = T();\nsystem P1;\n";
    // v takes 1, 4, ..., 16 from a select variable of 1001 values.
    const std::string selected =
        "TYPE v = 1; int cnt;\n"
        "process T() { clock x, y; state s, t; init s;\n"
        "  trans s -> t { guard x - y <= v; assign y = 0; },\n"
        "        t -> s { select k : int[0,1000]; guard cnt < 6 && k == cnt * 3 + 1;\n"
        "                 assign v = k, cnt = cnt + 1, x = 0; }; }\n"
        "P1 = T();\nsystem P1;\n";
    const std::string reversed = replaced(counting, "x - y <= v", "y - x >= -v");
    const std::string equal = replaced(counting, "x - y <= v", "x - y == v");
    const std::string invariant =
        "TYPE v = 1; int cnt;\n"
        "process T() { clock x, y; state s { x - y <= v }, t; init s;\n"
        "  trans s -> t { assign v = v + cnt * 2, y = 0; },\n"
        "        t -> s { guard cnt < 6; assign cnt = cnt + 1, x = 0; }; }\n"
        "P1 = T();\nsystem P1;\n";
    // b! (to u) has the priority over a! (to t) where both are enabled:
    // once t was left after at least v, s only goes on to u.
    const std::string priority =
        "TYPE v = 1; int cnt; chan a, b; chan priority a < b;\n"
        "process T() { clock x, y; state s, t, u; init s;\n"
        "  trans s -> t { guard x - y <= v; sync a!; assign v = v + cnt * 2, y = 0; },\n"
        "        t -> s { guard cnt < 6; assign cnt = cnt + 1, x = 0; },\n"
        "        s -> u { guard y - x >= v; sync b!; }; }\n"
        "process R() { state r; init r; trans r -> r { sync a?; }, r -> r { sync b?; }; }\n"
        "P1 = T(); Q = R();\nsystem P1, Q;\n";

    const Shape shapes[] = {
        {"the counting loop", counting, "A[] P1.x >= 0", JobHolds, 2, 6},
        {"the counting loop, to its end", counting, "E<> P1.t && cnt == 6", JobHolds, 2, 6},
        // At t, x - y is the time spent in s, which the guard leaves free.
        // x - y > 1 splits where x - y <= 1 does: one constraint.
        {"a bound in the query", counting, "E<> P1.t && P1.x - P1.y > v", JobHolds, 2, 1},
        // At t with cnt == 6 nothing is ever enabled again.
        {"a deadlock query", counting, "E<> deadlock", JobHolds, 3, 6},
        {"liveness", counting, "A<> P1.t", JobFails, 2, 1},
        {"leads-to", counting, "P1.s --> P1.t", JobFails, 2, 1},
        // v reaches 97 with two processes adding to it.
        {"two processes", twoProcesses, "A[] P1.x >= 0", JobHolds, 2, 44, false},
        // A call's result is taken as any value of int, whatever it returns.
        {"a bound returned by a function", called, "A[] P1.x >= 0", JobHolds, 2, 6, false},
        {"a bound in an array", element, "A[] P1.x >= 0", JobHolds, 2, 6},
        {"a bound stored from a select variable", selected, "E<> P1.t && cnt == 6", JobHolds, 2,
         6},
        {"the bound on the other side", reversed, "E<> P1.t && cnt == 6", JobHolds, 2, 6},
        // x - y stays 0 in s, so the guard never holds. The first search,
        // without a constant for x and y, cannot tell; the second splits
        // along x - y <= 1 and its complement, and can.
        {"an equality that never holds", equal, "E<> P1.t", JobFails, 2, 2},
        {"an invariant", invariant, "E<> P1.t && cnt == 6", JobHolds, 2, 6},
        {"a guard that blocks by priority", priority, "E<> P1.u", JobHolds, 2, 2},
        {"a guard that blocks by priority, at the end", priority, "A[] !(P1.u && cnt == 6)",
         JobFails, 2, 12},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::string(shape.what) + ": " + shape.query);
        Checked wide(typed(shape.model, "int").c_str(), CheckerOptions());
        EXPECT_EQ(wide.check(shape.query), shape.verdict);
        EXPECT_EQ(wide.checker->searchCount(), shape.searches);
        EXPECT_EQ(splitAlong(wide), shape.differences);
        if (!shape.fitsNarrow) continue;
        Checked narrow(typed(shape.model, "int[0,63]").c_str(), CheckerOptions());
        EXPECT_EQ(narrow.check(shape.query), shape.verdict);
        EXPECT_EQ(narrow.checker->searchCount(), 1u);
    }
}

// The counting loop as a document, its bound of the given type.
std::string countingDocument(const std::string& type) {
    return "<nta><declaration>" + type +
           " v = 1; int cnt;</declaration><template><name>T</name><declaration>clock x, y;"
           "</declaration><location id='s'><name>s</name></location><location id='t'><name>t"
           "</name></location><init ref='s'/><transition><source ref='s'/><target ref='t'/>"
           "<label kind='guard'>x - y &lt;= v</label><label kind='assignment'>v = v + cnt * 2, "
           "y = 0</label></transition><transition><source ref='t'/><target ref='s'/><label "
           "kind='guard'>cnt &lt; 6</label><label kind='assignment'>cnt = cnt + 1, x = 0"
           "</label></transition></template><system>P1 = T(); system P1;</system></nta>";
}

// However wide the bound's type, the searches expand and store the same
// states: two searches of 35 states, the second split along the six values
// v meets. Up to 64 values, one search splits along each of them: at 64 it
// stores 462 states.
TEST(DifferenceBoundSearch, TheWorkOfTheCountingLoopDoesNotGrowWithItsBoundsRange) {
    struct Width {
        const char* type;
        uint64_t expanded;  // over all searches
        int64_t stored;     // by the last
    };
    const Width widths[] = {
        {"int[0,63]", 462, 462}, {"int[0,64]", 70, 56}, {"int[0,10000]", 70, 56},
        {"int", 70, 56},         {"int[-1000000,1000000]", 70, 56},
    };
    for (const Width& width : widths) {
        SCOPED_TRACE(width.type);
        WholeSearch search(countingDocument(width.type), CheckerOptions());
        ASSERT_TRUE(search.loaded());
        const SearchCounts counts = search.check("A[] P1.x >= 0");
        EXPECT_EQ(counts.status, JobHolds);
        EXPECT_EQ(counts.expanded, width.expanded);
        EXPECT_EQ(counts.stored, width.stored);
    }
}

}  // namespace
