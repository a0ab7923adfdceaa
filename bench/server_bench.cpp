// Whole queries through the model checker, as the server runs them:
// Fischer's mutual-exclusion protocol with N processes, proved safe by a
// search of the whole state space, and the same question asked again on a
// kept compilation (reuse), which only replays the stored states.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/typechecker/parse_and_check.h"
#include "server/job.h"
#include "server/model_checker.h"

namespace {

std::string fischer(int n) {
    return "const int N = " + std::to_string(n) +
           "; typedef int[1,N] id_t; int[0,N] id; int[0,N] inside;\n"
           "process P(const id_t pid) { clock x; state A, req { x <= 2 }, wait, cs; init A;\n"
           " trans A -> req { guard id == 0; assign x = 0; },\n"
           "  req -> wait { guard x <= 2; assign x = 0, id = pid; },\n"
           "  wait -> req { guard id == 0; assign x = 0; },\n"
           "  wait -> cs { guard x > 2 && id == pid; assign inside = inside + 1; },\n"
           "  cs -> A { assign id = 0, inside = inside - 1; }; }\n"
           "system P;\n";
}

struct Session {
    std::unique_ptr<QAMO::TimedAutomataSystem> model;
    base::Ref<ModelChecker> checker;

    Session(int n, bool reuse) : model(std::make_unique<QAMO::TimedAutomataSystem>()) {
        QAMO::loadModelBuffer(fischer(n).c_str(), model.get(), true);
        CheckerOptions options;
        options.setReuse(reuse);
        checker = new ModelChecker(model.get(), options);
    }
    ~Session() { checker = nullptr; }

    int32_t check(const char* query) {
        base::Ref<PropertyBuilder> builder = checker->createPropertyBuilder();
        builder->parse(query);
        base::Ref<Job> job(new Job(checker->getSystem(), builder->getProperties().front()));
        checker->check(*job);
        return job->getStatus();
    }
};

void BM_SafetyOfFischer(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        if (session.check("A[] inside <= 1") != JobHolds) state.SkipWithError("wrong verdict");
    }
}
BENCHMARK(BM_SafetyOfFischer)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_SafetyOfFischerAgainWithReuse(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)), true);
    session.check("A[] inside <= 1");
    for (auto _ : state) {
        if (session.check("A[] inside <= 1") != JobHolds) state.SkipWithError("wrong verdict");
    }
}
BENCHMARK(BM_SafetyOfFischerAgainWithReuse)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
