// Comparisons of two clocks whose bound is a variable with more than one
// possible value: the difference normalisation splits zones only along the
// values the search meets (DifferenceBoundLog). A search that meets a value
// it did not split along keeps its answer when it found nothing or its
// witness replays exactly. Otherwise the next search grows its split as it
// logs and keeps its answer also when no extrapolation of it added a
// valuation; failing that, the dropped search's over-approximation is
// explored to its end for every value it reaches and searched again (or,
// where every value of every bound adds few constraints, the search after
// a dropped one takes all of them). The tables count the searches and the
// difference constraints split along, which follow the values reached, not
// the declared range of the bound's variable, under every declaration and
// order; the verdicts are those of the same models split along every value.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench/diagonal_and_priority_models.h"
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
    // Under every declaration of the bound's variable: searches, and the
    // difference constraints that a search after the last would split along.
    uint32_t searches;
    uint64_t differences;
    // Whether the model stays within int[0,63], which is then declared too.
    bool fitsNarrow = true;
    // Whether every value of int[0,63] adds few enough constraints that the
    // search after a dropped one takes them all (then the second and last).
    bool narrowTakesEveryValue = false;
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

    // Most searches answer at once: those that find nothing, and those whose
    // witness replays. The others search again, split along what they met.
    const Shape shapes[] = {
        {"the counting loop", counting, "A[] P1.x >= 0", JobHolds, 1, 6},
        {"the counting loop, to its end", counting, "E<> P1.t && cnt == 6", JobHolds, 1, 6},
        // At t, x - y is the time spent in s, which the guard leaves free.
        // x - y > 1 splits where x - y <= 1 does: one constraint.
        {"a bound in the query", counting, "E<> P1.t && P1.x - P1.y > v", JobHolds, 1, 1},
        // At t with cnt == 6 nothing is ever enabled again. Without a
        // constant for x and y, the first search takes the initial state,
        // where x - y is 0, for one where x - y <= 1 may fail.
        {"a deadlock query", counting, "E<> deadlock", JobHolds, 2, 6, true, true},
        // The liveness and leads-to witnesses of the first search are
        // dropped; the second grows its split as it goes, and keeps its
        // witness (staying in s) as no extrapolation of it added a
        // valuation: it split along the one value of v it met.
        {"liveness", counting, "A<> P1.t", JobFails, 2, 1, true, true},
        {"leads-to", counting, "P1.s --> P1.t", JobFails, 2, 1, true, true},
        // v reaches 97 with two processes adding to it.
        {"two processes", twoProcesses, "A[] P1.x >= 0", JobHolds, 1, 44, false},
        // A call's result is taken as any value of int, whatever it returns.
        {"a bound returned by a function", called, "A[] P1.x >= 0", JobHolds, 1, 6, false},
        {"a bound in an array", element, "A[] P1.x >= 0", JobHolds, 1, 6},
        {"a bound stored from a select variable", selected, "E<> P1.t && cnt == 6", JobHolds, 1,
         6},
        {"the bound on the other side", reversed, "E<> P1.t && cnt == 6", JobHolds, 1, 6},
        // x - y stays 0 in s, so the guard never holds. The first search,
        // without a constant for x and y, cannot tell, and its witness does
        // not replay; the second splits along x - y <= 1 and its complement,
        // and can.
        {"an equality that never holds", equal, "E<> P1.t", JobFails, 2, 2},
        {"an invariant", invariant, "E<> P1.t && cnt == 6", JobHolds, 1, 6},
        // The first search goes from s to u at once, where y - x >= 1 fails.
        {"a guard that blocks by priority", priority, "E<> P1.u", JobHolds, 2, 2},
        {"a guard that blocks by priority, at the end", priority, "A[] !(P1.u && cnt == 6)",
         JobFails, 1, 12},
    };
    for (const Shape& shape : shapes) {
        for (const char* type : {"int", "int[-100000,100000]", "int[0,63]"}) {
            if (!shape.fitsNarrow && std::string(type) == "int[0,63]") continue;
            SCOPED_TRACE(std::string(shape.what) + ": " + shape.query + " with " + type);
            Checked checked(typed(shape.model, type).c_str(), CheckerOptions());
            EXPECT_EQ(checked.check(shape.query), shape.verdict);
            if (std::string(type) == "int[0,63]" && shape.narrowTakesEveryValue) {
                EXPECT_EQ(checked.checker->searchCount(), 2u);
                EXPECT_EQ(checked.checker->splitSize(), 0u);
                continue;
            }
            EXPECT_EQ(checked.checker->searchCount(), shape.searches);
            EXPECT_EQ(splitAlong(checked), shape.differences);
        }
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

// However wide the bound's type, narrow ones included, the searches expand
// and store the same states. A[] finds nothing in one search, split along
// nothing; E<> finds t in one search too, its witness replayed.
TEST(DifferenceBoundSearch, TheWorkOfTheCountingLoopDoesNotGrowWithItsBoundsRange) {
    struct Query {
        const char* text;
        uint64_t expanded;
        int64_t stored;
    };
    const Query queries[] = {{"A[] P1.x >= 0", 14, 14}, {"E<> P1.t && cnt == 6", 13, 14}};
    for (const char* type :
         {"int[0,63]", "int[0,64]", "int[0,10000]", "int", "int[-1000000,1000000]"}) {
        for (const Query& query : queries) {
            SCOPED_TRACE(std::string(type) + ": " + query.text);
            WholeSearch search(countingDocument(type), CheckerOptions());
            ASSERT_TRUE(search.loaded());
            const SearchCounts counts = search.check(query.text);
            EXPECT_EQ(counts.status, JobHolds);
            EXPECT_EQ(counts.searches, 1u);
            EXPECT_EQ(counts.expanded, query.expanded);
            EXPECT_EQ(counts.stored, query.stored);
        }
    }
}

// The shapes of shape_models::boundByVariable, each under a narrow, a wide
// and a plain int declaration of v, under every order, with the trace option
// and without it (when the checker keeps a trace store of its own). One
// search answers, whatever the declaration, order and trace option, except
// where the first search's witness is not a run of the network: b reached
// right after the select, where x - y is still 0, through an extrapolation
// that knew no constant of x and y. Then another search splits along every
// value met, which are values v reaches, never those of its type; a random
// order may meet a new one in each search.
TEST(DifferenceBoundSearch, TheSearchesFollowTheValuesReachedUnderEveryDeclarationAndOrder) {
    struct Case {
        int shape;
        const char* query;
        // Narrow, wide and plain int.
        const char* types[3];
        uint32_t searches;
        // The difference constraints the last search split along, and at
        // most how many the searches logged: v's values, for each of the
        // comparisons that read it.
        uint64_t split;
        uint64_t logged;
    };
    const Case cases[] = {
        {0, "E<> P.goal", {"int[0,63]", "int[0,30000]", "int"}, 1, 0, 61},
        {1, "P1.L0 --> P1.L0", {"int[-8,8]", "int[-100000,100000]", "int"}, 1, 0, 48},
        {2, "A[] v <= 300", {"int[0,300]", "int[0,100000]", "int"}, 1, 0, 301},
        {2, "E<> P.b", {"int[0,300]", "int[0,100000]", "int"}, 2, 1, 301},
    };
    for (const Case& c : cases) {
        for (const char* type : c.types) {
            for (int32_t order = 0; order <= 2; ++order) {
                // The trace store the checker keeps for itself without the
                // trace option changes nothing the search does.
                SearchCounts untraced;
                for (int32_t trace = 0; trace <= 1; ++trace) {
                    SCOPED_TRACE(std::string(c.query) + " with " + type + ", order " +
                                 std::to_string(order) + ", trace " + std::to_string(trace));
                    CheckerOptions options;
                    options.order = order;
                    options.trace = trace;
                    WholeSearch search(shape_models::boundByVariable(c.shape, type), options);
                    ASSERT_TRUE(search.loaded());
                    const SearchCounts counts = search.check(c.query);
                    EXPECT_EQ(counts.status, JobHolds);
                    EXPECT_LE(counts.logged, c.logged);
                    // Each search after the first has met more.
                    EXPECT_LE(counts.searches, 1 + counts.logged);
                    EXPECT_LE(counts.split, counts.logged);
                    // A random order meets the values in an order of its own.
                    if (order == 2) continue;
                    EXPECT_EQ(counts.searches, c.searches);
                    EXPECT_EQ(counts.split, c.split);
                    if (trace == 0) {
                        untraced = counts;
                        continue;
                    }
                    EXPECT_EQ(counts.expanded, untraced.expanded);
                    EXPECT_EQ(counts.stored, untraced.stored);
                    EXPECT_EQ(counts.logged, untraced.logged);
                }
            }
        }
    }
}

// A counter c against y - x, which equals it all along
// (shape_models::counterAgainstDifference): a search split along the values
// of c met so far takes y - x > c to hold at the next value, and either
// runs into the out-of-range store behind it or finds a witness it cannot
// keep. A reachability search does so twice, the second time after looking
// on for a witness that replays; a liveness or leads-to search once. The
// search after grows its split as it logs, each value of c logged before a
// zone with that value is extrapolated: no extrapolation adds a valuation,
// and its answer, witness or not, is kept. So the searches stay as few
// from a hundred values to a thousand, for every kind of query, order and
// trace option; with ten values, every value of every bound adds few
// constraints, and the search after a dropped one takes them all. The
// verdicts are the network's.
TEST(DifferenceBoundSearch, ACounterAgainstADifferenceTakesAFewSearchesWhateverItsValues) {
    struct Query {
        const char* text;
        int32_t verdict;
        // Searches under breadth- and depth-first order, with and without
        // the edge to L2; a random order may take fewer, never more.
        uint32_t searches;
        uint32_t searchesWithoutL2;
    };
    const Query queries[] = {
        {"E<> w == 2", JobFails, 3, 1},
        {"E<> P.L1", JobFails, 3, 3},
        {"A[] !P.L1", JobHolds, 3, 3},
        {"E<> (deadlock && P.L0)", JobHolds, 3, 1},
        {"E[] P.L0", JobHolds, 2, 2},
        {"A<> P.L2", JobFails, 2, 2},
        {"P.L0 --> P.L1", JobFails, 2, 2},
    };
    for (const bool edgeToL2 : {true, false}) {
        for (const int top : {10, 100, 1000}) {
            const std::string document = shape_models::counterAgainstDifference(top, edgeToL2);
            for (const Query& query : queries) {
                for (int32_t order = 0; order <= 2; ++order) {
                    for (int32_t trace = 0; trace <= 1; ++trace) {
                        SCOPED_TRACE(std::string(query.text) + " to " + std::to_string(top) +
                                     (edgeToL2 ? "" : " without L2") + ", order " +
                                     std::to_string(order) + ", trace " + std::to_string(trace));
                        CheckerOptions options;
                        options.order = order;
                        options.trace = trace;
                        WholeSearch search(document, options);
                        ASSERT_TRUE(search.loaded());
                        const SearchCounts counts = search.check(query.text);
                        EXPECT_EQ(counts.status, query.verdict);
                        // Every value of c is met, and nothing more.
                        EXPECT_LE(counts.logged, static_cast<uint64_t>(top) + 1);
                        if (top == 10) {
                            EXPECT_LE(counts.searches, 2u);
                            // The second search took every value.
                            if (counts.searches == 2) EXPECT_EQ(counts.split, 0u);
                            continue;
                        }
                        const uint32_t expected =
                            edgeToL2 ? query.searches : query.searchesWithoutL2;
                        EXPECT_LE(counts.searches, expected);
                        if (order != 2) EXPECT_EQ(counts.searches, expected);
                    }
                }
            }
        }
    }
}

// An error that lies beyond the values a search split along is passed over
// while the search explores on, and judged again by the search that splits
// along everything: where the network really stores the out-of-range value
// (y - x >= c holds once c is 3), a query whose search explores the whole
// network answers that error, under every order, as with every value split
// along; one that finds L1 first answers before it meets the store.
TEST(DifferenceBoundSearch, AnErrorPassedOverIsAnsweredWhenTheNetworkMeetsIt) {
    std::string document = shape_models::counterAgainstDifference(100, true);
    const std::string never = "y - x &gt; c";
    document.replace(document.find(never), never.size(), "y - x &gt;= c &amp;&amp; c &gt;= 3");
    for (const char* query : {"E<> w == 2", "A[] w <= 2", "A[] !P.L1"}) {
        for (int32_t order = 0; order <= 2; ++order) {
            SCOPED_TRACE(std::string(query) + ", order " + std::to_string(order));
            CheckerOptions options;
            options.order = order;
            WholeSearch search(document, options);
            ASSERT_TRUE(search.loaded());
            const SearchCounts counts = search.check(query);
            if (std::string(query) == "A[] !P.L1") {
                EXPECT_EQ(counts.status, JobFails);
            } else {
                EXPECT_EQ(counts.status, JobError);
            }
            EXPECT_LE(counts.searches, 3u);
        }
    }
}

}  // namespace

namespace {

// A reachability search from the second on whose witness does not replay
// looks on for one that does before it surveys: on the select shape, where
// b reached right after the select is no run of the network but b reached
// after the loop on a always is, a random order keeps a witness of its
// second search, the one that split along what the first met, instead of
// surveying every value and searching a third time; with the trace option
// the kept witness is the trace. The other orders keep the first witness of
// their second search, as before.
TEST(DifferenceBoundSearch, ASearchLooksOnForAWitnessThatReplaysBeforeItSurveys) {
    for (const char* type : {"int[0,300]", "int[0,100000]", "int"}) {
        for (int32_t order = 0; order <= 2; ++order) {
            for (int32_t trace = 0; trace <= 1; ++trace) {
                CheckerOptions options;
                options.order = order;
                options.trace = trace;
                WholeSearch search(shape_models::boundByVariable(2, type), options);
                ASSERT_TRUE(search.loaded());
                // Random order meets the values in an order of its own each time.
                for (int run = 0; run < (order == 2 ? 10 : 1); ++run) {
                    SCOPED_TRACE(std::string(type) + ", order " + std::to_string(order) +
                                 ", trace " + std::to_string(trace) + ", run " +
                                 std::to_string(run));
                    const SearchCounts counts = search.check("E<> P.b");
                    EXPECT_EQ(counts.status, JobHolds);
                    EXPECT_EQ(counts.searches, 2u);
                    if (trace == 1) EXPECT_GE(counts.traceLength, 3);
                }
            }
        }
    }
}

}  // namespace

namespace {

// The search after a dropped one grows its split as it logs. Where no
// extrapolation of it added a valuation it explored the network's own
// zones, and its liveness or leads-to witness is kept: on the counter
// against y - x, whose zones hold y - x == c exactly, the second search
// answers, split along every value of c it reached. Where one did (y - x
// drifting beyond c), the search stops there, is dropped and surveyed
// past as before. The verdicts are those of the same networks
// with narrower declarations, or the network's own.
TEST(DifferenceBoundSearch, AGrowingSearchKeepsAWitnessOnlyWhereNoExtrapolationAddedAValuation) {
    // The counter again, each loop taking one to two time units: y - x
    // drifts from c up to 2c, so y - x > c holds from the second loop on,
    // and the zones, extrapolated with c's constant, lose y - x where it
    // exceeds c. A witness stuck in L1 (no edge to L2) is met after that.
    std::string drifting = shape_models::counterAgainstDifference(300, false);
    drifting = replaced(drifting, "x &lt;= 1</label>", "x &lt;= 2</label>");
    drifting = replaced(drifting, "x == 1 &amp;&amp;", "x &gt;= 1 &amp;&amp;");
    struct Case {
        std::string document;
        // The same network declared narrowly, or empty.
        std::string narrow;
        const char* query;
        int32_t verdict;
        bool lossless;
        uint32_t searches;
    };
    const std::string counter = shape_models::counterAgainstDifference(1000, false);
    const std::string counter60 = shape_models::counterAgainstDifference(60, false);
    const std::string shape1 = shape_models::boundByVariable(1, "int");
    const std::string shape1Narrow = shape_models::boundByVariable(1, "int[-8,8]");
    const Case cases[] = {
        {counter, counter60, "A<> P.L2", JobFails, true, 2},
        {counter, counter60, "E[] P.L0", JobHolds, true, 2},
        {counter, counter60, "P.L0 --> P.L1", JobFails, true, 2},
        {shape1, shape1Narrow, "E[] P0.L0", JobHolds, true, 2},
        {shape1, shape1Narrow, "P0.L1 --> P0.L2", JobFails, true, 2},
        // The second search stops at its first loss; a survey and a third
        // search split along every value follow.
        {drifting, "", "A<> P.L2", JobFails, false, 4},
        {drifting, "", "E[] !P.L2", JobHolds, false, 4},
        {drifting, "", "P.L0 --> P.L2", JobFails, false, 4},
    };
    for (const Case& c : cases) {
        for (int32_t order = 0; order <= 1; ++order) {
            SCOPED_TRACE(std::string(c.query) + ", order " + std::to_string(order));
            CheckerOptions options;
            options.order = order;
            // One checker at a time: compiling fills process-wide tables.
            SearchCounts counts;
            {
                WholeSearch search(c.document, options);
                ASSERT_TRUE(search.loaded());
                counts = search.check(c.query);
            }
            if (!c.narrow.empty()) {
                WholeSearch narrow(c.narrow, options);
                ASSERT_TRUE(narrow.loaded());
                EXPECT_EQ(narrow.check(c.query).status, counts.status);
            }
            EXPECT_EQ(counts.status, c.verdict);
            EXPECT_EQ(counts.lossless, c.lossless);
            EXPECT_EQ(counts.searches, c.searches);
        }
    }
}

}  // namespace
