// Throughput of the passed stores: adding states (new ones, and ones a stored
// entry covers), looking states up, and a passed/waiting list's put and get.
// The network has P processes of two locations, one clock and one variable
// each; the states differ in locations, variables and the upper bound of the
// first clock. The heap_allocations counter shows what a lookup or a covered
// add costs beyond the pools (nothing once the stores are warm).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/model_tables.h"
#include "dbm/constrain.h"
#include "dbm/delay.h"
#include "pipeline/property_keys.h"
#include "pipeline/sink.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/shared_state_set.h"
#include "verifier/storage/simple_passed_waiting_list.h"
#include "verifier/storage/storage_state_set.h"

namespace {

constexpr uint32_t kProcesses = 6;
constexpr uint32_t kStates = 4096;

void report(benchmark::State& state, uint64_t allocationsBefore, uint64_t itemsPerIteration) {
    state.counters["heap_allocations"] =
        benchmark::Counter(static_cast<double>(bench::heap_allocations() - allocationsBefore) /
                               static_cast<double>(itemsPerIteration),
                           benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * itemsPerIteration));
}

base::Ref<System> network() {
    bench::clear_model_tables();
    ClockInfo::add("t(0)");
    base::Ref<System> system(new System(2 * kProcesses));
    for (uint32_t p = 0; p < kProcesses; ++p) {
        ClockInfo::add(std::string("x").append(std::to_string(p)));
        VariableInfo::ordinary().add(std::string("v").append(std::to_string(p)), 0, 100, 0);
        auto* process = new Process(2, std::string("P").append(std::to_string(p)));
        system->addProcess(process);
        for (int32_t number = 0; number < 2; ++number) {
            Location* location = system->locations.add(process->index, number, "L", false, false);
            process->setLocation(number, location);
            if (number == 0) process->initial = location;
        }
    }
    VariableInfo::meta().add("#depth", 0, 1000, 0);
    system->finalise();
    return system;
}

// State k: process p in location bit p of k / 8, variables from k / 8, and
// the first clock bounded by 2 + k mod 8 (larger k mod 8, larger zone).
SymbolicState* makeState(System& system, uint32_t k) {
    SymbolicState* state = SymbolicState::allocate(system);
    const uint32_t discrete = k / 8;
    for (uint32_t p = 0; p < kProcesses; ++p) {
        state->setLocation(p, system.processes[p]->locations[(discrete >> p) & 1]);
        state->getVariables()[p] = static_cast<int32_t>((discrete * (p + 3)) % 101);
    }
    state->getMetaVariables()[0] = static_cast<int32_t>(k);
    region::setZero(state->zone);
    const uint32_t n = region::dimension(state->zone);
    dbm_future(region::matrix(state->zone), n);
    dbm_constrain(region::matrix(state->zone), n, 1, 0, dbm_le(static_cast<int32_t>(2 + k % 8)));
    return state;
}

struct Workload {
    Workload() : system(network()) {
        for (uint32_t k = 0; k < kStates; ++k) states.push_back(makeState(*system, k));
    }
    ~Workload() {
        for (SymbolicState* state : states) SymbolicState::release(state);
    }

    base::Ref<System> system;
    std::vector<SymbolicState*> states;
};

StateSet<StateKey>* newSet(System& system, int kind) {
    StateSet<StateKey>* set;
    bool reduce = true;
    switch (kind) {
        case 0:
            set = new StorageStateSet;
            break;
        case 1:
            set = new StorageStateSet;
            reduce = false;
            break;
        case 2:
            set = new SharedStateSet;
            break;
        default:
            set = new ConvexHullStateSet;
            break;
    }
    set->setProperty(pipeline::KEY_SYSTEM, &system);
    set->setProperty(pipeline::KEY_REDUCE, &reduce);
    set->initialise();
    return set;
}

const char* kKindNames[] = {"storage reduced", "storage plain", "shared", "convex hull"};

// Adds every state (in ascending zone order, so each add replaces its
// predecessor's entry) into a fresh set.
void BM_StateSetInsert(benchmark::State& state) {
    Workload work;
    const auto kind = static_cast<int>(state.range(0));
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        std::unique_ptr<StateSet<StateKey>> set(newSet(*work.system, kind));
        StateKey key = nullptr;
        for (SymbolicState* s : work.states)
            benchmark::DoNotOptimize(set->add(s, false, key, false));
    }
    report(state, before, kStates);
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_StateSetInsert)->DenseRange(0, 3);

// Adds every state again into a set that holds them all: each is covered.
void BM_StateSetCoveredAdd(benchmark::State& state) {
    Workload work;
    const auto kind = static_cast<int>(state.range(0));
    std::unique_ptr<StateSet<StateKey>> set(newSet(*work.system, kind));
    StateKey key = nullptr;
    for (SymbolicState* s : work.states) set->add(s, false, key, false);
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        for (SymbolicState* s : work.states)
            benchmark::DoNotOptimize(set->add(s, false, key, false));
    }
    report(state, before, kStates);
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_StateSetCoveredAdd)->DenseRange(0, 3);

void BM_StateSetContains(benchmark::State& state) {
    Workload work;
    const auto kind = static_cast<int>(state.range(0));
    std::unique_ptr<StateSet<StateKey>> set(newSet(*work.system, kind));
    StateKey key = nullptr;
    for (uint32_t k = 0; k < kStates; k += 2) set->add(work.states[k], false, key, false);
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        for (SymbolicState* s : work.states) benchmark::DoNotOptimize(set->contains(s));
    }
    report(state, before, kStates);
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(BM_StateSetContains)->DenseRange(0, 3);

class Discard : public pipeline::Sink<SuccessorPair> {
  public:
    bool put(SuccessorPair* item) override {
        SymbolicState::release(item->first);
        return true;
    }
};

// A breadth-first search's traffic: every state put into the list, then
// taken out, unpacked and released.
void BM_PassedWaitingListPutGet(benchmark::State& state) {
    Workload work;
    Discard discard;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        std::unique_ptr<PassedWaitingList> list(createSimplePassedWaitingList(0, 0));
        list->setProperty(pipeline::KEY_SYSTEM, work.system.get());
        list->connect(&discard);
        list->initialise();
        for (SymbolicState* s : work.states) {
            SuccessorPair item(SymbolicState::clone(s), ConstEdgeArray::empty);
            list->put(&item);
        }
        SymbolicState* out = SymbolicState::allocate(*work.system);
        SymbolicStateReference* reference = nullptr;
        while (list->get(&reference)) {
            reference->getState(out);
            reference->release(false);
        }
        SymbolicState::release(out);
    }
    report(state, before, kStates);
}
BENCHMARK(BM_PassedWaitingListPutGet);

}  // namespace
