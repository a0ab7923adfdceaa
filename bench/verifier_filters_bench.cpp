// Cost of successor generation, the hottest path of every search: one
// state through the transition, copy, successor and delay filters, a whole
// reachability search, and the extrapolation that splits zones along
// difference constraints. Networks have P processes, each with a clock
// and two locations; every process may step alone (x_p >= 1, x_p := 0) and
// neighbours synchronise on a channel of their own. The heap_allocations
// counter shows that the successor pipeline takes nothing from the heap
// once the System's free list is warm.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/model_tables.h"
#include "dbm/unconstrained.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/list_factories.h"
#include "verifier/filters/normalisation_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/filters/reachability_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/constant.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression_adaptor.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/simple_passed_waiting_list.h"

namespace {

ExpressionRef constant(int32_t value) {
    return ExpressionRef(new Constant(value));
}

// Builds the constraint that clock i minus clock j is at most c. Index 0 is the reference clock,
// so bound(clock, 0, 4) is x <= 4, and bound(0, clock, -1) is 0 - x <= -1, that is x >= 1. Here c
// is constant, so it serves as both ends of the bound's range.
TCTLExpressionRef bound(int32_t i, int32_t j, int32_t c) {
    std::set<int32_t> first;
    std::set<int32_t> second;
    if (i != 0) first.insert(i);
    if (j != 0) second.insert(j);
    return TCTLExpressionRef(new ClockExpr(
        ClockConstraint(constant(i), constant(j), constant(c), false, first, second, c, c)));
}

// The guard's clock part as a test that leaves the zone alone.
class GuardTest : public Expression {
  public:
    explicit GuardTest(TCTLExpressionRef formula) : formula(std::move(formula)) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        // Evaluating a clock formula tightens the zone of the state it is given;
        // BM_DifferenceNormalisation builds its zone that way. The test therefore works on a
        // clone, released whether or not the guard holds.
        SymbolicState* copy = SymbolicState::clone(state->getSymbolicState());
        const bool holds = formula->evaluate(*copy);
        SymbolicState::release(copy);
        return holds ? 1 : 0;
    }

  private:
    TCTLExpressionRef formula;
};

class Reset : public Expression {
  public:
    explicit Reset(int32_t clock) : clock(clock) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        state->assignClock(clock, 0);
        return 0;
    }

  private:
    int32_t clock;
};

// The sign of sync gives the direction: positive sends and negative receives on the channel of
// that number, while 0 lets the edge step alone.
Edge* edge(Location* from, Location* to, TCTLExpressionRef guard, int32_t sync, int32_t reset) {
    auto* e = new Edge();
    e->source = from;
    e->target = to;
    e->setGuard(ExpressionRef(new GuardTest(guard)), guard, "guard");
    e->setSync(constant(sync), sync == 0 ? std::set<int32_t>{} : std::set<int32_t>{sync}, "sync");
    // Clock 0 is the reference clock and is not reset, so a reset of 0 can stand for an edge
    // without an update.
    if (reset > 0) {
        e->setUpdate(ExpressionRef(new Reset(reset)), "reset");
        // Reset has an empty accept, so a visitor learns nothing from it; the clock it writes has
        // to be named here.
        e->setClockSets({}, {reset});
    }
    return e;
}

// The clock and channel tables outlive a single network, so they are emptied first. The reference
// clock must then be added before the others: it takes index 0 and the clock of process p gets p +
// 1, which BM_DifferenceNormalisation relies on when it names clocks 1 and 2.
base::Ref<System> network(uint32_t processes) {
    bench::clear_model_tables();
    ClockInfo::add("t(0)");
    base::Ref<System> system(new System(2 * processes));
    for (uint32_t p = 0; p < processes; ++p) {
        ChannelInfo::add(false, false, std::string("c").append(std::to_string(p)), 0);
    }
    for (uint32_t p = 0; p < processes; ++p) {
        const int32_t clock = ClockInfo::add(std::string("x").append(std::to_string(p)));
        auto* process = new Process(2, std::string("P").append(std::to_string(p)));
        system->addProcess(process);
        Location* a = system->locations.add(process->index, 0, "a", false, false);
        Location* b = system->locations.add(process->index, 1, "b", false, false);
        a->setInvariant(bound(clock, 0, 4), "x <= 4");
        process->setLocation(0, a);
        process->setLocation(1, b);
        process->initial = a;
        const auto send = static_cast<int32_t>(p + 1);
        // Each process receives from the next one, wrapping round at the end. With 4 processes,
        // process 0 sends on 1 and receives on 2 (written -2), while process 3 sends on 4 and
        // receives on (3 + 1) % 4 + 1 = 1.
        const auto receive = -static_cast<int32_t>((p + 1) % processes + 1);
        // Both synchronising edges leave b, so sender and receiver must both be there, the sender
        // with x <= 3 and the receiver with x >= 2. The sender keeps its clock; the receiver
        // resets it.
        process->setEdges({
            base::Ref<Edge>(edge(a, b, bound(0, clock, -1), 0, clock)),
            base::Ref<Edge>(edge(b, a, bound(clock, 0, 3), send, 0)),
            base::Ref<Edge>(edge(b, a, bound(0, clock, -2), receive, clock)),
        });
    }
    system->finalise();
    return system;
}

// Releases every successor it is given.
class Drain : public pipeline::Sink<SuccessorPair> {
  public:
    bool put(SuccessorPair* item) override {
        ++count;
        // The end of the chain owns the state it receives. Without this release the free list
        // would run dry and later clones would have to take memory from the heap.
        SymbolicState::release(item->first);
        return true;
    }
    uint64_t count = 0;
};

void BM_SuccessorPipeline(benchmark::State& state) {
    base::Ref<System> system = network(static_cast<uint32_t>(state.range(0)));
    TransitionFilter transitions;
    LazyCopyFilter copy;
    SuccessorFilter successors;
    DelayFilter delay;
    Drain drain;
    transitions.setProperty(pipeline::KEY_SYSTEM, system.get());
    successors.setProperty(pipeline::KEY_SYSTEM, system.get());
    transitions.initialise();
    transitions.connect(&copy);
    copy.connect(&successors);
    successors.connect(&delay);
    delay.connect(&drain);
    // Half the processes in b, so that steps and synchronisations are enabled.
    SymbolicState* source = system->getInitialState();
    for (uint32_t p = 0; p < source->processCount; p += 2) {
        source->setLocation(p, system->processes[p]->locations[1]);
    }
    source->delay();
    // An untimed round fills the free list first, so that the allocation count read next starts
    // from a warm state.
    transitions.put(SymbolicState::clone(source));
    const uint64_t before = bench::heap_allocations();
    // Ownership of the clone passes to the filters, so nothing is released here, and source stays
    // unchanged for the next round.
    for (auto _ : state) transitions.put(SymbolicState::clone(source));
    bench::report_heap_allocations(state, before);
    state.counters["successors"] =
        benchmark::Counter(static_cast<double>(drain.count), benchmark::Counter::kAvgIterations);
    SymbolicState::release(source);
}
BENCHMARK(BM_SuccessorPipeline)->Arg(4)->Arg(8)->Arg(16);

// One successor through the extrapolation of a query comparing x0 - x1
// with a variable bound whose range is [-range, range]: the zone meets the
// bounds 1, 2 and 3 and leaves as four parts, whatever the range.
void BM_DifferenceNormalisation(benchmark::State& state) {
    base::Ref<System> system = network(2);
    const auto range = static_cast<int32_t>(state.range(0));
    NormalisationInfo info;
    // Clocks 1 and 2 are x0 and x1, and the last two arguments are the range of the bound.
    // Widening it from 4 to 100000000 adds no bound that could cut a difference lying in [0, 3].
    TCTLExpressionRef query(new ClockExpr(
        ClockConstraint(constant(1), constant(2), constant(0), true, {1}, {2}, -range, range)));
    query->accept(info);
    NormalisationFilter filter;
    Drain drain;
    filter.connect(&drain);
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.setProperty(pipeline::KEY_EXPRESSION_INFO, &info);
    filter.initialise();
    // Both processes in b, x0 - x1 in [0, 3].
    SymbolicState* source = system->getInitialState();
    for (uint32_t p = 0; p < source->processCount; ++p) {
        source->setLocation(p, system->processes[p]->locations[1]);
    }
    dbm_init_unconstrained(region::matrix(source->zone), region::dimension(source->zone));
    // Each evaluation narrows the unconstrained zone in place: x0 <= 4, then x0 - x1 <= 3, then x1
    // - x0 <= 0. The last also keeps x1 below 4, since x1 cannot exceed x0.
    bound(1, 0, 4)->evaluate(*source);
    bound(1, 2, 3)->evaluate(*source);
    bound(2, 1, 0)->evaluate(*source);
    for (auto _ : state) {
        SuccessorPair item(SymbolicState::clone(source), ConstEdgeArray::empty);
        filter.put(&item);
    }
    state.counters["parts"] =
        benchmark::Counter(static_cast<double>(drain.count), benchmark::Counter::kAvgIterations);
    SymbolicState::release(source);
}
BENCHMARK(BM_DifferenceNormalisation)->Arg(4)->Arg(256)->Arg(100000000);

PassedWaitingList* breadthFirst() {
    return createSimplePassedWaitingList(0, 0);
}

class Count : public pipeline::Sink<SymbolicState> {
  public:
    bool put(SymbolicState*) override {
        ++count;
        return true;
    }
    uint64_t count = 0;
};

void BM_ReachabilitySearch(benchmark::State& state) {
    base::Ref<System> system = network(static_cast<uint32_t>(state.range(0)));
    FilterConfiguration registry;
    NormalisationInfo info;
    // A goal that is constantly 0 matches no state, so the search cannot stop early and has to
    // exhaust the reachable states.
    TCTLExpressionRef never(new TCTLExpressionAdaptor(constant(0)));
    int32_t spaceOptimisation = 1;
    uint64_t states = 0;
    for (auto _ : state) {
        // Every iteration needs a new search with an empty list; a reused one would already hold
        // the states and have nothing left to explore.
        std::unique_ptr<ReachabilityFilter> search(ReachabilityFilter::create(registry));
        search->setProperty(pipeline::KEY_PWLISTFACTORY, listFactoryValue(&breadthFirst));
        search->setProperty(pipeline::KEY_SYSTEM, system.get());
        search->setProperty(pipeline::KEY_EXPRESSION_INFO, &info);
        search->setProperty(pipeline::KEY_SPACEOPT, &spaceOptimisation);
        Count sink;
        search->connect(&sink);
        search->setProperty(pipeline::KEY_EXPRESSION, never.get());
        search->initialise();
        SymbolicState* initial = system->getInitialState();
        search->put(initial);
        // Unlike the transition filter above, the search does not take over the state it is put,
        // so the caller still releases it.
        SymbolicState::release(initial);
        search->finish();
        // Read after finish and before the search, through which the list is reached, is destroyed
        // at the end of the iteration.
        states = search->getList()->storedCount();
    }
    state.counters["stored"] = static_cast<double>(states);
}
BENCHMARK(BM_ReachabilitySearch)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
