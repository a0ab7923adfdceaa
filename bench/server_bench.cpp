// Whole queries through the model checker, as the server runs them, on the
// classic models at growing sizes: an unreachable state of Fischer's
// protocol and one of CSMA/CD, each a search of the whole state space, with
// the default (compact) representation and with plain DBMs. Counters give
// the states expanded and stored and the expanded states per second. A
// second benchmark asks the same question again on a kept compilation
// (reuse), which only replays the stored states; a third runs a scheduling
// model under the exact and the convex-hull representations.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/classic_models.h"
#include "bench/whole_search.h"
#include "server/job.h"

namespace {

enum ModelKind { Fischer = 0, Csmacd = 1 };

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
    return {classic_models::csmacd(n), classic_models::csmacdUnreachable(), JobFails,
            "csma/cd " + std::to_string(n)};
}

void BM_WholeSearch(benchmark::State& state) {
    const Question asked = question(state.range(0), state.range(1));
    CheckerOptions options;
    options.representation = static_cast<int32_t>(state.range(2));
    WholeSearch search(asked.document, options);
    if (!search.loaded()) {
        state.SkipWithError("model refused");
        return;
    }
    SearchCounts counts;
    for (auto _ : state) {
        counts = search.check(asked.query);
        if (counts.status != asked.verdict) state.SkipWithError("wrong verdict");
    }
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
    ->Unit(benchmark::kMillisecond);

// Three periodic threads and a scheduler: the convex hull over-approximates
// the timing so far that jobs appear to pile up, and explores a hundred
// times the states the exact representation does.
void BM_SchedulingSearch(benchmark::State& state) {
    CheckerOptions options;
    options.representation = static_cast<int32_t>(state.range(0));
    WholeSearch search(classic_models::scheduling({9, 21, 33}, {3, 6, 9}, 30), options);
    SearchCounts counts;
    for (auto _ : state) {
        counts = search.check(classic_models::schedulingIdleWithWork());
        if (counts.status != JobFails) state.SkipWithError("wrong verdict");
    }
    state.counters["expanded"] = static_cast<double>(counts.expanded);
    state.counters["stored"] = static_cast<double>(counts.stored);
}
BENCHMARK(BM_SchedulingSearch)
    ->ArgName("representation")
    ->Arg(1)
    ->Arg(3)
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

}  // namespace
