// Cost of the symbolic-state operations that run for every state explored:
// taking a copy from the free list and giving it back, comparing states,
// letting time pass and applying invariants, the urgency test, and looking
// up an interned transition. Networks have P processes of two locations with
// an invariant each, one clock per process; the heap_allocations counter
// shows that none of these touches the heap once the free list is warm.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/model_tables.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/constant.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression_adaptor.h"
#include "verifier/model/variable_info.h"

namespace {

ExpressionRef constant(int32_t value) {
    return ExpressionRef(new Constant(value));
}

TCTLExpressionRef upperBound(int32_t clock, int32_t c) {
    return TCTLExpressionRef(new ClockExpr(
        ClockConstraint(constant(clock), constant(0), constant(c), false, {clock}, {0}, c, c)));
}

// P processes with clocks x1..xP and variables v1..vP; process p waits in
// location 0 (x_p <= 10 + p) and may move to location 1, sending (even p) or
// receiving (odd p) on its own urgent channel pair.
base::Ref<System> network(uint32_t processes) {
    bench::clear_model_tables();
    ClockInfo::add("t(0)");
    base::Ref<System> system(new System(2 * processes));
    for (uint32_t p = 0; p < processes; ++p) {
        const auto clock = ClockInfo::add(std::string("x").append(std::to_string(p)));
        VariableInfo::ordinary().add(std::string("v").append(std::to_string(p)), 0, 10, 0);
        const int32_t channel = p % 2 == 0 ? ChannelInfo::add(true, false, "c", 0)
                                           : static_cast<int32_t>(ChannelInfo::size());
        auto* process = new Process(2, std::string("P").append(std::to_string(p)));
        system->addProcess(process);
        Location* wait = system->locations.add(process->index, 0, "wait", false, false);
        Location* done = system->locations.add(process->index, 1, "done", false, false);
        wait->setInvariant(upperBound(clock, 10 + static_cast<int32_t>(p)), "x <= 10");
        process->setLocation(0, wait);
        process->setLocation(1, done);
        process->initial = wait;
        auto* edge = new Edge();
        edge->source = wait;
        edge->target = done;
        // Guards that hold nowhere: the urgency test looks at every pair.
        TCTLExpressionRef never(new TCTLExpressionAdaptor(constant(0)));
        edge->setGuard(constant(0), never, "false");
        const int32_t sync = p % 2 == 0 ? channel : -channel;
        edge->setSync(constant(sync), {sync}, "c");
        process->setEdges({base::Ref<Edge>(edge)});
    }
    system->finalise();
    return system;
}

void BM_CloneRelease(benchmark::State& state) {
    base::Ref<System> system = network(static_cast<uint32_t>(state.range(0)));
    SymbolicState* initial = system->getInitialState();
    SymbolicState::release(SymbolicState::clone(initial));
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        SymbolicState* copy = SymbolicState::clone(initial);
        benchmark::DoNotOptimize(copy);
        SymbolicState::release(copy);
    }
    bench::report_heap_allocations(state, before);
    SymbolicState::release(initial);
}
BENCHMARK(BM_CloneRelease)->Arg(3)->Arg(7)->Arg(15);

void BM_Relation(benchmark::State& state) {
    base::Ref<System> system = network(static_cast<uint32_t>(state.range(0)));
    SymbolicState* small = system->getInitialState();
    SymbolicState* large = SymbolicState::clone(small);
    large->delay();
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) benchmark::DoNotOptimize(large->relation(*small));
    bench::report_heap_allocations(state, before);
    SymbolicState::release(small);
    SymbolicState::release(large);
}
BENCHMARK(BM_Relation)->Arg(3)->Arg(7)->Arg(15);

void BM_DelayAndInvariants(benchmark::State& state) {
    base::Ref<System> system = network(static_cast<uint32_t>(state.range(0)));
    SymbolicState* initial = system->getInitialState();
    SymbolicState* work = SymbolicState::clone(initial);
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        work->copyFrom(*initial);
        work->delay();
        benchmark::DoNotOptimize(work->checkInvariants());
    }
    bench::report_heap_allocations(state, before);
    SymbolicState::release(initial);
    SymbolicState::release(work);
}
BENCHMARK(BM_DelayAndInvariants)->Arg(3)->Arg(7)->Arg(15);

void BM_UrgencyTest(benchmark::State& state) {
    base::Ref<System> system = network(static_cast<uint32_t>(state.range(0)));
    SymbolicState* initial = system->getInitialState();
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) benchmark::DoNotOptimize(initial->hasUrgentTransition());
    bench::report_heap_allocations(state, before);
    SymbolicState::release(initial);
}
BENCHMARK(BM_UrgencyTest)->Arg(3)->Arg(7)->Arg(15);

void BM_InternKnownTransition(benchmark::State& state) {
    base::Ref<System> system = network(2);
    Edge* pair[] = {system->processes[0]->edges[0].get(), system->processes[1]->edges[0].get(),
                    nullptr};
    ConstEdgeArray::intern(pair);
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) benchmark::DoNotOptimize(ConstEdgeArray::intern(pair).get());
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_InternKnownTransition);

}  // namespace
