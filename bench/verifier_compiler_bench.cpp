// The model compiler and the symmetry filter. Compiling happens once per
// model and option change; the symmetry filter runs on every successor
// state of a search over scalarsets, so its heap_allocations counter must
// stay at 0.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/model_tables.h"
#include "model/typechecker/parse_and_check.h"
#include "pipeline/property_keys.h"
#include "pipeline/sink.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/symmetry_filter.h"
#include "verifier/model/process.h"
#include "verifier/model/symbolic_state.h"

namespace {

// A mutual-exclusion protocol over a scalarset of n process ids, with a
// function, arrays indexed by the ids, clock guards and invariants.
std::string protocol(int n) {
    return "typedef scalar[" + std::to_string(n) +
           "] id_t;\n"
           "const int K = 2; id_t owner; int[0,3] visits[id_t]; bool busy;\n"
           "int[0,3] next(int[0,3] v) { return v < 3 ? v + 1 : 0; }\n"
           "process P(const id_t i) { clock x;\n"
           "  state idle, wait { x <= K }, req, cs; init idle;\n"
           "  trans idle -> req { guard !busy; assign x = 0; },\n"
           "        req -> wait { guard x <= K; assign x = 0, owner = i; },\n"
           "        wait -> cs { guard x > K && owner == i; assign busy = true, "
           "visits[i] = next(visits[i]); },\n"
           "        cs -> idle { assign busy = false; }; }\n"
           "system P;";
}

struct Compiled {
    std::unique_ptr<QAMO::TimedAutomataSystem> model;
    base::Ref<Compiler> compiler;
    base::Ref<System> system;
};

Compiled compile(const std::string& text) {
    bench::clear_model_tables();
    Compiled c;
    c.model = std::make_unique<QAMO::TimedAutomataSystem>();
    QAMO::loadModelBuffer(text.c_str(), c.model.get(), true);
    c.compiler = new Compiler(c.model.get());
    c.system = c.compiler->compile();
    c.system->finalise();
    return c;
}

void BM_CompileModel(benchmark::State& state) {
    const std::string text = protocol(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench::clear_model_tables();
        auto model = std::make_unique<QAMO::TimedAutomataSystem>();
        QAMO::loadModelBuffer(text.c_str(), model.get(), true);
        state.ResumeTiming();
        base::Ref<Compiler> compiler(new Compiler(model.get()));
        benchmark::DoNotOptimize(compiler->compile().get());
    }
}
BENCHMARK(BM_CompileModel)->Arg(2)->Arg(8)->Arg(32);

class Drop : public pipeline::Sink<SymmetryFilter::Pair> {
  public:
    bool put(SymmetryFilter::Pair*) override { return true; }
};

void BM_SymmetryFilter(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Compiled c = compile(protocol(n));
    SymmetryFilter filter;
    Drop sink;
    filter.setProperty(pipeline::KEY_SCALARSET_INFO, &c.compiler->getScalarInfo());
    filter.setProperty(pipeline::KEY_SYSTEM, c.system.get());
    filter.connect(&sink);
    filter.initialise();

    // Processes in the reverse order of their location numbers, so that the
    // filter has the most to sort and permute.
    SymbolicState* scrambled = c.system->getInitialState();
    scrambled->delay();
    for (int p = 0; p < n; ++p) {
        Process& process = *c.system->processes[static_cast<size_t>(p)];
        scrambled->setLocation(static_cast<uint32_t>(p),
                               process.locations[static_cast<size_t>((n - p) % 4)]);
    }
    SymbolicState* work = SymbolicState::clone(scrambled);
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        work->copyFrom(*scrambled);
        SymmetryFilter::Pair pair(work, ConstEdgeArray::empty);
        benchmark::DoNotOptimize(filter.put(&pair));
    }
    bench::report_heap_allocations(state, before);
    SymbolicState::release(work);
    SymbolicState::release(scrambled);
}
BENCHMARK(BM_SymmetryFilter)->Arg(4)->Arg(8)->Arg(16);

}  // namespace
