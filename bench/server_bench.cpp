// Whole queries through the model checker, as the server runs them, on the
// classic models at growing sizes: an unreachable state of Fischer's
// protocol, one of CSMA/CD and one of FDDI, and A[] true of CorSSO, each a
// search of the whole state space, with the default (compact) representation
// and with plain DBMs. Counters give the states expanded and stored and the
// expanded states per second. A
// second benchmark asks the same question again on a kept compilation
// (reuse), which only replays the stored states; a third runs a scheduling
// model under the exact and the convex-hull representations.
//
// Loading large models, as newXMLSystem2 does it from the document text to
// the compiled system and its name lines: every step must be linear in the
// model's size, so the time per element has to stay flat from the smallest
// size to the largest.
//
// Whole sessions on small models, where a user's query costs more in
// loading and setting up than in searching: in this process (load, one
// query, the end of the session) and as the built server, started, fed the
// same session on its standard input and waited for.
//
// Whole searches by the built server, on a model whose search is mostly byte
// code and on two classic ones: the code as the release server is linked.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "bench/classic_models.h"
#include "bench/diagonal_and_priority_models.h"
#include "bench/least_cost_models.h"
#include "bench/small_models.h"
#include "bench/unbounded_counter_models.h"
#include "bench/whole_search.h"
#include "model/parser/xml_attribute_limit.h"
#include "server/abstract_job.h"
#include "server/command_loop.h"
#include "server/job.h"
#include "server/model_loading.h"
#include "server/server_state.h"
#include "tests/server/server_process.h"

namespace {

// Skips a benchmark whose model was refused; true when it did.
bool refused(benchmark::State& state, const WholeSearch& search) {
    if (search.loaded()) return false;
    state.SkipWithError("model refused");
    return true;
}

// Asks the query once an iteration and gives what the last search did; a
// verdict other than the one expected skips the benchmark.
SearchCounts checkEachIteration(benchmark::State& state, WholeSearch& search,
                                const std::string& query, int32_t verdict) {
    SearchCounts counts;
    for (auto _ : state) {
        counts = search.check(query);
        if (counts.status != verdict) state.SkipWithError("wrong verdict");
    }
    return counts;
}

enum ModelKind {
    Fischer = 0,
    Csmacd = 1,
    Fddi = 2,
    Corsso = 3,
    DiningPhilosophers = 4,
    ParallelLock = 5,
    SortingBelt = 6
};

struct Question {
    std::string document;
    std::string query;
    int32_t verdict;
    std::string label;
};

Question question(int64_t kind, int64_t size) {
    const int n = static_cast<int>(size);
    if (kind == Fischer) {
        return {classic_models::fischer(n), classic_models::fischerMutexViolation(), JobFails,
                "fischer " + std::to_string(n)};
    }
    if (kind == Csmacd) {
        return {classic_models::csmacd(n), classic_models::csmacdUnreachable(), JobFails,
                "csma/cd " + std::to_string(n)};
    }
    if (kind == Fddi) {
        return {classic_models::fddi(n), classic_models::fddiTwoAsynchronous(), JobFails,
                "fddi " + std::to_string(n)};
    }
    if (kind == DiningPhilosophers) {
        return {classic_models::diningPhilosophers(n), "A[] true", JobHolds,
                "dining philosophers " + std::to_string(n)};
    }
    if (kind == ParallelLock) {
        return {classic_models::parallelLock(n), "A[] true", JobHolds,
                "parallel lock " + std::to_string(n)};
    }
    if (kind == SortingBelt) {
        // Four parcels on a belt of n cells.
        return {classic_models::sortingBelt(n, 4), "A[] not deadlock", JobHolds,
                "sorting belt " + std::to_string(n)};
    }
    return {classic_models::corsso(n), "A[] true", JobHolds, "corsso " + std::to_string(n)};
}

void BM_WholeSearch(benchmark::State& state) {
    const Question asked = question(state.range(0), state.range(1));
    CheckerOptions options;
    options.representation = static_cast<int32_t>(state.range(2));
    WholeSearch search(asked.document, options);
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, asked.query, asked.verdict);
    const auto expanded = static_cast<double>(counts.expanded);
    state.counters["expanded"] = expanded;
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["expanded/s"] = benchmark::Counter(
        expanded * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(asked.label + ", representation " + std::to_string(options.representation));
}
BENCHMARK(BM_WholeSearch)
    ->ArgNames({"model", "size", "representation"})
    ->ArgsProduct({{Fischer}, {6, 7, 8, 9, 10}, {1, 0}})
    ->ArgsProduct({{Csmacd}, {8, 9, 10, 11}, {1, 0}})
    ->ArgsProduct({{Fddi}, {8, 10, 12, 14}, {1, 0}})
    ->ArgsProduct({{Corsso}, {3, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The same searches covering by simulation (1) and by inclusion (0), with
// the lower/upper extrapolation both ways: where simulation covers no more
// than inclusion (the dining philosophers, the parallel processes with a
// lock, FDDI) both store and expand the same states, and simulation must
// cost no more. The counters give the states offered to the list and the
// zones compared per offered state (those the keys did not rule out). A
// whole process is timed with a filter for one row and a minimum time of
// 0: one iteration.
void BM_CoveringSearch(benchmark::State& state) {
    const Question asked = question(state.range(0), state.range(1));
    WholeSearch search(asked.document, CheckerOptions());
    if (refused(state, search)) return;
    search.allowSimulation(state.range(2) != 0);
    const SearchCounts counts = checkEachIteration(state, search, asked.query, asked.verdict);
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["offered"] = static_cast<double>(counts.offered);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["compared/offered"] =
        static_cast<double>(counts.comparisons) / static_cast<double>(counts.offered);
    state.SetLabel(asked.label + (state.range(2) != 0 ? ", simulation" : ", inclusion"));
}
BENCHMARK(BM_CoveringSearch)
    ->ArgNames({"model", "size", "simulation"})
    ->ArgsProduct({{DiningPhilosophers}, {7, 8}, {1, 0}})
    ->ArgsProduct({{ParallelLock}, {6, 7}, {1, 0}})
    ->ArgsProduct({{Fddi}, {12, 14}, {1, 0}})
    ->ArgsProduct({{Fischer}, {10}, {1, 0}})
    ->ArgsProduct({{Csmacd}, {11}, {1, 0}})
    ->ArgsProduct({{Corsso}, {3, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// FDDI at 12 to 20 stations covering by simulation, where each part holds
// many zones side by side (thousands at 18) and most new states replace one
// of them: the zones compared per offered state and the CPU time per
// expanded state show how the cost of a state grows with the ring; from 14
// to 18 stations it must grow little more than the zones' own work (the
// square of the clocks), from 18 to 20 little more than the states. A whole
// process is timed with a filter for one row and a minimum time of 0.
void BM_CoveringGrowth(benchmark::State& state) {
    const Question asked = question(Fddi, state.range(0));
    WholeSearch search(asked.document, CheckerOptions());
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, asked.query, asked.verdict);
    const auto expanded = static_cast<double>(counts.expanded);
    state.counters["expanded"] = expanded;
    state.counters["offered"] = static_cast<double>(counts.offered);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["compared/offered"] =
        static_cast<double>(counts.comparisons) / static_cast<double>(counts.offered);
    // CPU seconds per expanded state.
    state.counters["CPU/state"] =
        benchmark::Counter(expanded * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(asked.label + ", simulation");
}
BENCHMARK(BM_CoveringGrowth)
    ->ArgName("stations")
    ->Arg(12)
    ->Arg(14)
    ->Arg(16)
    ->Arg(18)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond);

// Three periodic threads and a scheduler: the convex hull over-approximates
// the timing so far that jobs appear to pile up, and explores a hundred
// times the states the exact representation does.
void BM_SchedulingSearch(benchmark::State& state) {
    CheckerOptions options;
    options.representation = static_cast<int32_t>(state.range(0));
    WholeSearch search(classic_models::scheduling({9, 21, 33}, {3, 6, 9}, 30), options);
    const SearchCounts counts =
        checkEachIteration(state, search, classic_models::schedulingIdleWithWork(), JobFails);
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
}
BENCHMARK(BM_SchedulingSearch)
    ->ArgName("representation")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

// One discrete part per value of v: v takes each of n + 1 values, and the
// guard x - y > v + 1 would split every zone of location a at each bound
// that v can give it, some 2n incomparable zones per value. A[] v <= n
// finds nothing, so its one search, which meets each bound only as it goes,
// keeps its answer without splitting along any: two states per value. The
// cost per stored state must stay flat as n grows.
std::string manyZonesOfOneDiscretePart(int n) {
    const std::string range = "int[0," + std::to_string(n) + "]";
    return "<nta><declaration>" + range +
           " v; clock x, y;</declaration><template><name>P</name>"
           "<location id='s'><name>s</name></location><location id='a'><name>a</name></location>"
           "<location id='b'><name>b</name></location><init ref='s'/>"
           "<transition><source ref='s'/><target ref='a'/><label kind='select'>i : " +
           range +
           "</label><label kind='assignment'>v = i</label></transition>"
           "<transition><source ref='a'/><target ref='b'/><label kind='guard'>x - y &gt; v + 1"
           "</label></transition>"
           "<transition><source ref='a'/><target ref='a'/><label kind='assignment'>y = 0</label>"
           "</transition></template><system>system P;</system></nta>";
}

void BM_ManyZonesOfOneDiscretePart(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    WholeSearch search(manyZonesOfOneDiscretePart(n), CheckerOptions());
    const std::string query = "A[] v <= " + std::to_string(n);
    const SearchCounts counts = checkEachIteration(state, search, query, JobHolds);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["per_stored"] = benchmark::Counter(
        static_cast<double>(counts.stored),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManyZonesOfOneDiscretePart)
    ->Arg(100)
    ->Arg(200)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond);

// Difference guards whose bound is a variable (shape_models::boundByVariable),
// declared narrow, wide or as plain int, under breadth-first, depth-first and
// random order: the time must follow the values the variable reaches, never
// its declared range or the order. Counters give the searches and the
// states the last one stored.
void BM_BoundByVariable(benchmark::State& state) {
    struct Query {
        int shape;
        const char* text;
        const char* types[3];
    };
    static const Query kQueries[] = {
        {0, "E<> P.goal", {"int[0,63]", "int[0,30000]", "int"}},
        {1, "P1.L0 --> P1.L0", {"int[-8,8]", "int[-100000,100000]", "int"}},
        {2, "A[] v <= 300", {"int[0,300]", "int[0,100000]", "int"}},
        {2, "E<> P.b", {"int[0,300]", "int[0,100000]", "int"}},
    };
    const Query& query = kQueries[state.range(0)];
    CheckerOptions options;
    options.order = static_cast<int32_t>(state.range(2));
    WholeSearch search(shape_models::boundByVariable(query.shape, query.types[state.range(1)]),
                       options);
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, query.text, JobHolds);
    state.counters["searches"] = counts.searches;
    state.counters["stored"] = static_cast<double>(counts.stored);
}
BENCHMARK(BM_BoundByVariable)
    ->ArgNames({"query", "declared", "order"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// Searches for a trace of least length (trace 2) or least time (trace 3)
// under breadth-first (0), depth-first (1) and random (2) order, row by row
// on the networks where a shorter path to a state turns up late and on the
// classic models. Every order must cost at most 1.5 times what breadth
// first costs on the same row and trace, with the same verdict and a trace
// of the same length. Counters give the states expanded and stored and the
// trace's length (-1 without one).
struct LeastCostQuestion {
    std::string document;
    std::string query;
    int32_t verdict;
    std::string label;
};

LeastCostQuestion leastCostQuestion(int64_t row) {
    using namespace classic_models;
    const std::string unreachableL3 = "E<> (P0.L3 && (w == 0 || P0.L3))";
    switch (row) {
        case 0:
            return {least_cost_models::differenceLoops(), "P0.L1 --> P0.L1", JobHolds,
                    "difference loops, leads-to"};
        case 1:
            return {least_cost_models::differenceLoops(), "E<> deadlock", JobFails,
                    "difference loops, deadlock"};
        case 2:
            return {least_cost_models::counterModulo(true), unreachableL3, JobFails,
                    "counter modulo 80, difference guards"};
        case 3:
            return {least_cost_models::counterModulo(false), unreachableL3, JobFails,
                    "counter modulo 80"};
        case 4:
            return {fischer(6), fischerMutexViolation(), JobFails, "fischer 6"};
        case 5:
            return {fischer(6), "E<> P(6).cs", JobHolds, "fischer 6, reachable"};
        case 6:
            return {csmacd(8), csmacdUnreachable(), JobFails, "csma/cd 8"};
        case 7:
            return {csmacd(8), "E<> Station(2).Retry && Station(3).Transm", JobHolds,
                    "csma/cd 8, reachable"};
        case 8:
            return {fddi(8), fddiTwoAsynchronous(), JobFails, "fddi 8"};
        case 9:
            return {fddi(8), "E<> Station(3).q7", JobHolds, "fddi 8, reachable"};
        case 10:
            return {corsso(3), "A[] true", JobHolds, "corsso 3"};
        case 11:
            return {diningPhilosophers(6), "A[] true", JobHolds, "dining philosophers 6"};
        case 12:
            return {parallelLock(5), "A[] true", JobHolds, "parallel lock 5"};
        default:
            return {sortingBelt(4, 3), "A[] not deadlock", JobHolds, "sorting belt 4"};
    }
}

void BM_LeastCostTraceOrders(benchmark::State& state) {
    const LeastCostQuestion asked = leastCostQuestion(state.range(0));
    CheckerOptions options;
    options.trace = static_cast<int32_t>(state.range(1));
    options.order = static_cast<int32_t>(state.range(2));
    WholeSearch search(asked.document, options);
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, asked.query, asked.verdict);
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["length"] = counts.traceLength;
    state.SetLabel(asked.label + (options.trace == 2 ? ", shortest" : ", fastest"));
}
BENCHMARK(BM_LeastCostTraceOrders)
    ->ArgNames({"row", "trace", "order"})
    ->ArgsProduct({{0, 1, 2}, {2}, {0, 1, 2}})
    ->ArgsProduct({{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// One discrete part of thousands of zones (least_cost_models::resetPairs,
// the y bound 7 to 13), A[] true with some trace (1), the shortest (2) and
// the fastest (3) side by side: a search that keeps costs or the time must
// cost at most ten times what the search for some trace costs, plus 0.3 s.
// Counters give the states expanded, stored and offered and the zones
// compared per offered state.
void BM_ManyZonesByTrace(benchmark::State& state) {
    CheckerOptions options;
    options.trace = static_cast<int32_t>(state.range(1));
    WholeSearch search(least_cost_models::resetPairs(static_cast<int>(state.range(0))), options);
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, "A[] true", JobHolds);
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["offered"] = static_cast<double>(counts.offered);
    state.counters["compared/offered"] =
        static_cast<double>(counts.comparisons) / static_cast<double>(counts.offered);
}
BENCHMARK(BM_ManyZonesByTrace)
    ->ArgNames({"y", "trace"})
    ->ArgsProduct({{7, 9, 11, 13}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// A counter against a clock difference
// (shape_models::counterAgainstDifference), counting to 100 up to 100,000,
// with the edge from L1 to L2 and without it, under every kind of query:
// the searches must stay as few whatever the values, and the time follow
// the states of one search. Counters give the searches, the states
// expanded by all of them and the values logged.
void BM_CounterAgainstDifference(benchmark::State& state) {
    struct Query {
        const char* text;
        int32_t verdict;
    };
    static const Query kQueries[] = {
        {"E<> w == 2", JobFails},
        {"A[] !P.L1", JobHolds},
        {"E<> (deadlock && P.L0)", JobHolds},
        {"E[] P.L0", JobHolds},
        {"A<> P.L2", JobFails},
        {"P.L0 --> P.L1", JobFails},
    };
    const Query& query = kQueries[state.range(2)];
    WholeSearch search(shape_models::counterAgainstDifference(static_cast<int>(state.range(0)),
                                                              state.range(1) != 0),
                       CheckerOptions());
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, query.text, query.verdict);
    state.counters["searches"] = counts.searches;
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["logged"] = static_cast<double>(counts.logged);
    state.SetLabel(query.text);
}
BENCHMARK(BM_CounterAgainstDifference)
    ->ArgNames({"top", "edge_to_L2", "query"})
    ->ArgsProduct({{100, 1000, 10000, 100000}, {1, 0}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

// The same counter to 60 beside processes that count on clocks of their
// own: three to 12, three to 20, four to 15; E<> w == 2 and E<> P.L1.
void BM_CounterBesideCounters(benchmark::State& state) {
    struct Network {
        int counters;
        int top;
    };
    static const Network kNetworks[] = {{3, 12}, {3, 20}, {4, 15}};
    const Network& network = kNetworks[state.range(0)];
    const char* query = state.range(1) == 0 ? "E<> w == 2" : "E<> P.L1";
    WholeSearch search(
        shape_models::counterAgainstDifference(60, true, network.counters, network.top),
        CheckerOptions());
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, query, JobFails);
    state.counters["searches"] = counts.searches;
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["logged"] = static_cast<double>(counts.logged);
}
BENCHMARK(BM_CounterBesideCounters)
    ->ArgNames({"network", "query"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A clock compared with a counter (shape_models::clockAgainstCounter), the
// counter declared int[0,4], as plain int and as int[-100000,100000], side
// by side, with one and two processes, under breadth-first and depth-first
// order and every kind of query: the counter takes 0 to 4 however it is
// declared, so the three must cost alike. Counters give the searches, the
// states expanded by all of them and the states the last one stored.
void BM_ClockAgainstCounter(benchmark::State& state) {
    struct Query {
        const char* text;
        int32_t verdict;
    };
    static const Query kQueries[] = {
        {"E<> P0.L1", JobFails}, {"A[] not deadlock", JobHolds}, {"P0.L0 --> P0.L1", JobFails},
        {"E[] P0.L0", JobHolds}, {"A<> P0.L1", JobFails},
    };
    static const char* const kTypes[] = {"int[0,4]", "int", "int[-100000,100000]"};
    const Query& query = kQueries[state.range(0)];
    CheckerOptions options;
    options.order = static_cast<int32_t>(state.range(3));
    WholeSearch search(
        shape_models::clockAgainstCounter(kTypes[state.range(1)], static_cast<int>(state.range(2))),
        options);
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, query.text, query.verdict);
    state.counters["searches"] = counts.searches;
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.SetLabel(std::string(kTypes[state.range(1)]) + " v, " + query.text);
}
BENCHMARK(BM_ClockAgainstCounter)
    ->ArgNames({"query", "declared", "processes", "order"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Counters the analysis of stored values cannot bound, compared with a clock
// that is never reset (bench/unbounded_counter_models.h), each declared by
// the values it takes, as plain int and as int[-100000,100000], side by
// side, for a query of every kind. The clock bounds take the values the
// network's states hold, so the wide declarations must cost about what the
// narrow one does, with its verdict. Counters give the searches, the states
// expanded by all of them and the states the last one stored.
void BM_UnboundedCounter(benchmark::State& state) {
    using unbounded_counter_models::kShapes;
    const auto shape = kShapes[state.range(0)];
    const std::string types[] = {unbounded_counter_models::narrowType(shape), "int",
                                 "int[-100000,100000]"};
    const std::string query =
        unbounded_counter_models::queries(shape)[static_cast<std::size_t>(state.range(2))];
    int32_t verdict;
    {
        // One checker at a time: the diagram package is shared.
        WholeSearch narrow(unbounded_counter_models::document(shape, types[0]), CheckerOptions());
        if (refused(state, narrow)) return;
        verdict = narrow.check(query).status;
    }
    WholeSearch search(unbounded_counter_models::document(shape, types[state.range(1)]),
                       CheckerOptions());
    if (refused(state, search)) return;
    const SearchCounts counts = checkEachIteration(state, search, query, verdict);
    state.counters["searches"] = counts.searches;
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.SetLabel(std::string(unbounded_counter_models::nameOf(shape)) + ", " +
                   types[state.range(1)] + ", " + query);
}
BENCHMARK(BM_UnboundedCounter)
    ->ArgNames({"shape", "declared", "query"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

// The sessions of counters that symmetry reduction, leads-to, fastest-trace
// and liveness searches meet, each declared by the values it takes, as
// plain int and as int[-100000,100000], one query an iteration.
void BM_CounterSession(benchmark::State& state) {
    using unbounded_counter_models::kSessions;
    const auto session = kSessions[state.range(0)];
    const std::string types[] = {unbounded_counter_models::sessionNarrowType(session), "int",
                                 "int[-100000,100000]"};
    const std::vector<unbounded_counter_models::SessionQuery> queries =
        unbounded_counter_models::sessionQueries(session);
    if (static_cast<std::size_t>(state.range(2)) >= queries.size()) {
        state.SkipWithError("no such query");
        return;
    }
    const unbounded_counter_models::SessionQuery& asked =
        queries[static_cast<std::size_t>(state.range(2))];
    CheckerOptions options;
    options.trace = asked.trace;
    WholeSearch search(unbounded_counter_models::sessionDocument(session, types[state.range(1)]),
                       options);
    if (refused(state, search)) return;
    const SearchCounts counts =
        checkEachIteration(state, search, asked.query, asked.verdict == 'T' ? JobHolds : JobFails);
    state.counters["searches"] = counts.searches;
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.SetLabel(std::string(unbounded_counter_models::nameOf(session)) + ", " +
                   types[state.range(1)] + ", " + asked.query);
}
BENCHMARK(BM_CounterSession)
    ->ArgNames({"session", "declared", "query"})
    ->ArgsProduct({{0}, {0, 1, 2}, {0, 1, 2}})
    ->ArgsProduct({{1, 2, 4}, {0, 1, 2}, {0}})
    ->ArgsProduct({{3}, {0, 1, 2}, {0, 1}})
    ->ArgsProduct({{5}, {0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_FischerAgainWithReuse(benchmark::State& state) {
    CheckerOptions options;
    options.setReuse(true);
    WholeSearch search(classic_models::fischer(static_cast<int>(state.range(0))), options);
    search.check(classic_models::fischerMutexViolation());
    for (auto _ : state) {
        if (search.check(classic_models::fischerMutexViolation()).status != JobFails) {
            state.SkipWithError("wrong verdict");
        }
    }
}
BENCHMARK(BM_FischerAgainWithReuse)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

enum SmallModel { TrainGate3 = 0, Parallel4 = 1, DiningPhilosophers5 = 2 };

struct SmallSession {
    std::string input;
    std::string label;
};

// Load the model, ask `A[] true` (a search of every state), quit.
SmallSession smallSession(int64_t model) {
    std::string document;
    std::string label;
    if (model == TrainGate3) {
        document = small_models::trainGate(3);
        label = "train gate 3";
    } else if (model == Parallel4) {
        document = small_models::parallel(4);
        label = "parallel 4";
    } else {
        document = small_models::diningPhilosophers(5);
        label = "dining philosophers 5";
    }
    return {"newXMLSystem2\n" + document + ".\nmodelCheck\nA[] true\n.\nquit\n", label};
}

constexpr const char* kHoldsAnswer = "ok\nT\n-1 0 \n";

double cpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_SmallModelSession(benchmark::State& state) {
    const SmallSession session = smallSession(state.range(0));
    for (auto _ : state) {
        ServerState server;
        std::istringstream in(session.input);
        std::ostringstream out;
        serveClient(server, in, out);
        if (out.str().find(kHoldsAnswer) == std::string::npos) state.SkipWithError("wrong answer");
    }
    state.SetLabel(session.label);
}
BENCHMARK(BM_SmallModelSession)
    ->ArgName("model")
    ->DenseRange(TrainGate3, DiningPhilosophers5)
    ->Unit(benchmark::kMillisecond);

void BM_SmallModelServerProcess(benchmark::State& state) {
    const SmallSession session = smallSession(state.range(0));
    for (auto _ : state) {
        const ServerRun run = runServer(TESSEL_SERVER_PATH, session.input);
        if (run.status != 0 || run.output.find(kHoldsAnswer) == std::string::npos) {
            state.SkipWithError("wrong answer");
        }
    }
    state.SetLabel(session.label);
}
BENCHMARK(BM_SmallModelServerProcess)
    ->ArgName("model")
    ->DenseRange(TrainGate3, DiningPhilosophers5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Whole searches by the built server, started and fed a session as a client
// would: a model where most of the search runs byte code (the sorting belt,
// whose guards, updates and invariants loop over arrays of records) next to
// Fischer and CSMA/CD, where zones and stores cost most. These rows time the
// code as the server is linked, which the in-process benchmarks never run:
// the release server is linked statically and optimised at link time, and
// must be at most as slow on each row as the same commit built in a second
// directory with -DTESSEL_STATIC_SERVER=OFF -DTESSEL_LTO_SERVER=OFF. The time
// is the server process's CPU (user and system, as the kernel accounts a
// child it reaped); the counters give the states the same search expands and
// stores in this process.
void BM_ServerProcessSearch(benchmark::State& state) {
    const Question asked = question(state.range(0), state.range(1));
    const std::string input =
        "newXMLSystem2\n" + asked.document + ".\nmodelCheck\n" + asked.query + "\n.\nquit\n";
    const std::string answer = std::string("ok\n") + verdictLetter(asked.verdict) + "\n";
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_CHILDREN, &before);
        const ServerRun run = runServer(TESSEL_SERVER_PATH, input);
        rusage after{};
        getrusage(RUSAGE_CHILDREN, &after);
        state.SetIterationTime(cpuSeconds(after) - cpuSeconds(before));
        if (run.status != 0 || run.output.find(answer) == std::string::npos) {
            state.SkipWithError("wrong answer");
        }
    }
    WholeSearch search(asked.document, CheckerOptions());
    const SearchCounts counts = search.check(asked.query);
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.SetLabel(asked.label);
}
BENCHMARK(BM_ServerProcessSearch)
    ->ArgNames({"model", "size"})
    ->Args({SortingBelt, 9})
    ->Args({Fischer, 9})
    ->Args({Csmacd, 11})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum ShapeKind { DiagonalGuard = 0, PriorityChain = 1, ClockedPriorityChain = 2 };

// Shapes whose search once cost far more than the states it visits: a guard
// of c[i] - c[j] <= 3 over every ordered pair of `size` clocks, and a chain
// of `size` process priorities, without clocks or with a clock per process.
// The counters give the states expanded and the time per expanded state,
// which for the guard must stay flat as the clocks grow and for the chain
// grow no faster than the square of the processes (every state orders that
// many transitions, and with clocks copies a zone of that many entries).
void BM_ShapeSearch(benchmark::State& state) {
    const int size = static_cast<int>(state.range(1));
    const ShapeKind shape = static_cast<ShapeKind>(state.range(0));
    const bool diagonal = shape == DiagonalGuard;
    WholeSearch search(diagonal ? shape_models::diagonalGuard(size, true)
                                : shape_models::priorityChain(size, shape == ClockedPriorityChain),
                       CheckerOptions());
    if (refused(state, search)) return;
    const std::string query = diagonal ? "A[] true" : "E<> Q0.b";
    const SearchCounts counts = checkEachIteration(state, search, query, JobHolds);
    const auto expanded = static_cast<double>(counts.expanded);
    state.counters["expanded"] = expanded;
    state.counters["stored"] = static_cast<double>(counts.stored);
    state.counters["per_state"] = benchmark::Counter(
        expanded, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(diagonal                        ? "diagonal guard"
                   : shape == ClockedPriorityChain ? "priority chain with clocks"
                                                   : "priority chain");
}
BENCHMARK(BM_ShapeSearch)
    ->ArgNames({"shape", "size"})
    ->ArgsProduct({{DiagonalGuard}, {4, 6, 8, 12}})
    ->ArgsProduct({{PriorityChain}, {100, 200, 400}})
    ->ArgsProduct({{ClockedPriorityChain}, {100, 200, 400}})
    ->Unit(benchmark::kMillisecond);

// Two more such shapes, whose time per stored state must stay flat as the
// states grow.
//
// Select: one edge selecting among n + 1 values, each stored into v, so
// the initial state has n + 1 transitions and the search n + 2 states.
std::string selectEdgeSearch(int64_t n) {
    const std::string range = "int[0," + std::to_string(n) + "]";
    return "<nta><declaration>" + range +
           " v;</declaration><template><name>P</name><location id='a'><name>a</name>"
           "</location><location id='b'><name>b</name></location><init ref='a'/><transition>"
           "<source ref='a'/><target ref='b'/><label kind='select'>i : " +
           range +
           "</label><label kind='assignment'>v = i</label></transition></template>"
           "<system>system P;</system></nta>";
}

// Variable bound: x - y &lt; v with v declared over the whole default range but
// never changed, and a loop in a that resets y and counts up to n, so the
// search has about n states.
std::string variableBoundSearch(int64_t n) {
    return "<nta><declaration>clock x, y; int v = 3; int[0," + std::to_string(n) +
           "] k;</declaration><template><name>P</name><location id='a'><name>a</name>"
           "</location><location id='b'><name>b</name></location><init ref='a'/><transition>"
           "<source ref='a'/><target ref='b'/><label kind='guard'>x - y &lt; v</label>"
           "</transition><transition><source ref='a'/><target ref='a'/><label kind='guard'>k "
           "&lt; " +
           std::to_string(n) +
           "</label><label kind='assignment'>y = 0, k = k + 1</label></transition></template>"
           "<system>system P;</system></nta>";
}

void shapeSearch(benchmark::State& state, std::string (*model)(int64_t), const char* query) {
    WholeSearch search(model(state.range(0)), CheckerOptions());
    if (refused(state, search)) return;
    SearchCounts counts;
    for (auto _ : state) counts = search.check(query);
    const auto stored = static_cast<double>(counts.stored);
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = stored;
    state.counters["per_stored"] = benchmark::Counter(
        stored, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(shapeSearch, Select, selectEdgeSearch, "E<> P.b")
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(shapeSearch, VariableBound, variableBoundSearch, "A[] k >= 0")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// A model document with global declarations, one template P with locations
// A and B, the given edges from A to B, and a system line. Texts go into the
// document as they are, so they are written with XML's escapes.
struct Document {
    std::string declarations;
    std::string parameters;
    std::string edges;
    std::string instantiation;
    std::string system = "P";

    // One edge from A to B with labels (kind, text).
    void addEdge(std::initializer_list<std::pair<const char*, std::string>> labels) {
        edges += "<transition><source ref='a'/><target ref='b'/>";
        for (const auto& [kind, text] : labels) {
            edges += std::string("<label kind='") + kind + "'>" + text + "</label>";
        }
        edges += "</transition>";
    }

    std::string text() const {
        return "<nta><declaration>" + declarations + "</declaration><template><name>P</name>" +
               (parameters.empty() ? "" : "<parameter>" + parameters + "</parameter>") +
               "<location id='a'><name>A</name></location><location id='b'><name>B</name>"
               "</location><init ref='a'/>" +
               edges + "</template><system>" + instantiation + "system " + system +
               ";</system></nta>";
    }
};

std::string range(int64_t n) {
    return "int[0," + std::to_string(n - 1) + "]";
}

// `int a[n]` with an initialiser listing every element.
std::string arrayWithInitialiser(int64_t n) {
    Document d;
    d.declarations = "int a[" + std::to_string(n) + "] = {";
    for (int64_t i = 0; i < n; ++i) d.declarations += (i == 0 ? "" : ",") + std::to_string(i % 97);
    d.declarations += "};";
    return d.text();
}

// One edge selecting among n values.
std::string selectOver(int64_t n) {
    Document d;
    d.declarations = "int v;";
    d.addEdge({{"select", "i : " + range(n)}, {"assignment", "v = i"}});
    return d.text();
}

// A guard quantified over an array of n elements, and an update over it.
std::string quantifierOver(int64_t n) {
    Document d;
    d.declarations = "int[0,9] a[" + std::to_string(n) + "]; bool all;";
    d.addEdge({{"guard", "forall (i : " + range(n) + ") a[i] &gt;= 0"},
               {"assignment", "all = exists (i : " + range(n) + ") a[i] == 9"}});
    return d.text();
}

// A process set of n members, each with its own local variable.
std::string processes(int64_t n) {
    Document d;
    d.declarations = "int v;";
    d.parameters = "const " + range(n) + " id";
    d.addEdge({{"assignment", "v = id"}});
    return d.text();
}

// n edges, each with a guard and an update.
std::string edges(int64_t n) {
    Document d;
    d.declarations = "int[0,99] v;";
    for (int64_t i = 0; i < n; ++i) {
        const std::string value = std::to_string(i % 100);
        d.addEdge({{"guard", "v != " + value}, {"assignment", "v = " + value}});
    }
    return d.text();
}

// n named processes of one template.
std::string instances(int64_t n) {
    Document d;
    d.declarations = "int v;";
    d.addEdge({{"assignment", "v = 1"}});
    d.system.clear();
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "Q" + std::to_string(i);
        d.instantiation += name + " = P();";
        d.system += (i == 0 ? "" : ", ") + name;
    }
    return d.text();
}

// n functions, each calling the one declared before it.
std::string callChain(int64_t n) {
    Document d;
    d.declarations = "int f0() { return 1; }";
    for (int64_t i = 1; i < n; ++i) {
        d.declarations +=
            "int f" + std::to_string(i) + "() { return f" + std::to_string(i - 1) + "(); }";
    }
    return d.text();
}

// n functions, each calling the one declared before it and writing a
// variable of its own from the one of the function it calls.
std::string callChainWithVariables(int64_t n) {
    Document d;
    d.declarations = "int g0; int f0() { g0 = 1; return g0; }";
    for (int64_t i = 1; i < n; ++i) {
        const std::string here = std::to_string(i);
        const std::string below = std::to_string(i - 1);
        d.declarations += "int g" + here + "; int f" + here + "() { g" + here + " = g" + below +
                          "; return f" + below + "(); }";
    }
    return d.text();
}

// n variables, each under a name of its own.
std::string variables(int64_t n) {
    Document d;
    for (int64_t i = 0; i < n; ++i) d.declarations += "int v" + std::to_string(i) + ";";
    return d.text();
}

// n attributes on the nails of one edge, on each nail as many as an element
// may have: libxml2 reads the attributes of one element in quadratic time.
std::string attributes(int64_t n) {
    const auto perElement = static_cast<int64_t>(QAMO::kXMLAttributeLimit);
    Document d;
    d.edges = "<transition><source ref='a'/><target ref='b'/>";
    for (int64_t first = 0; first < n; first += perElement) {
        d.edges += "<nail";
        for (int64_t k = 0; k < std::min(perElement, n - first); ++k) {
            d.edges.append(" a").append(std::to_string(k)).append("='1'");
        }
        d.edges += "/>";
    }
    d.edges += "</transition>";
    return d.text();
}

void loadModel(benchmark::State& state, std::string (*model)(int64_t)) {
    const int64_t n = state.range(0);
    const std::string input = model(n) + "\n.\n";
    for (auto _ : state) {
        auto server = std::make_unique<ServerState>();
        std::istringstream in(input);
        std::ostringstream out;
        newXMLSystem2(*server, in, out);
        if (out.str().compare(0, 7, "ok\n.\n1\n") != 0) state.SkipWithError("model refused");
        // Dropping the model belongs to the next load, not to this one.
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

struct ModelShape {
    const char* name;
    std::string (*model)(int64_t);
    int64_t smallest;
    int64_t largest;
};

// The compiled system has room for 65535 locations, two per process here;
// a text element of the document is read whole only up to 10 MB, which
// bounds the variables and functions declared one by one; a compilation
// unrolls at most a million copies, and the quantifier shape makes two per
// element.
const ModelShape kShapes[] = {
    {"ArrayWithInitialiser", arrayWithInitialiser, 1000, 1000000},
    {"Select", selectOver, 1000, 1000000},
    {"Quantifier", quantifierOver, 1000, 100000},
    {"Processes", processes, 10, 10000},
    {"Instances", instances, 10, 10000},
    {"CallChain", callChain, 100, 100000},
    {"CallChainWithVariables", callChainWithVariables, 100, 100000},
    {"Edges", edges, 100, 100000},
    {"Variables", variables, 100, 100000},
    {"Attributes", attributes, 1000, 1000000},
};

const bool registered = [] {
    for (const ModelShape& shape : kShapes) {
        benchmark::RegisterBenchmark((std::string("loadModel/") + shape.name).c_str(), loadModel,
                                     shape.model)
            ->RangeMultiplier(10)
            ->Range(shape.smallest, shape.largest)
            ->Unit(benchmark::kMillisecond);
    }
    // A select over 100,001 values.
    benchmark::RegisterBenchmark("loadModel/Select", loadModel, selectOver)
        ->Arg(100001)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
