// Cost of the diagram operations the deadlock predicate runs for every state:
// building a diagram from many zones (conversion, disjunction and reduction
// after each step, without which unions of overlapping zones grow with their
// infeasible paths), conjunction of two such diagrams, and the deadlock
// pattern of removing zones from a zone, reducing and splitting the rest back
// into zones. The package runs with the sizes the model checker gives it; the
// operation caches are cleared before each measured operation so that nothing
// is answered from a previous round. The heap_allocations counter shows that
// the deadlock pattern, once its tables have grown, does not touch the heap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/random_zone.h"
#include "cdd/apply.h"
#include "cdd/handle.h"
#include "cdd/hooks.h"
#include "cdd/level.h"
#include "cdd/operation_cache.h"
#include "cdd/package.h"
#include "cdd/reduce.h"
#include "cdd/zone_conversion.h"

namespace {

using Matrix = std::vector<dbm_bound_t>;

// Clocks of the benchmark zones, the reference clock included.
constexpr uint32_t kDim = 6;

// About two constraints per clock pair, as guards and invariants leave them.
Matrix random_zone(std::mt19937& rng) {
    return bench::random_zone(kDim, {40, 10, 2 * kDim, false}, rng);
}

std::vector<Matrix> zones(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Matrix> pool;
    for (size_t k = 0; k < count; ++k) pool.push_back(random_zone(rng));
    return pool;
}

struct Package {
    Package() {
        cdd_init(96, 40000, 10000);
        cdd_set_gc_hook(nullptr);
        cdd_set_rehash_hook(nullptr);
        cdd_add_clocks(kDim);
    }
    ~Package() { cdd_done(); }
};

cdd_ref_t union_of(const std::vector<Matrix>& pool) {
    CDDHandle result;
    for (const Matrix& z : pool) {
        const CDDHandle d(z.data(), kDim);
        result = cdd_reduce(cdd_or(result, d));
    }
    return result.release();
}

void BM_BuildFromZones(benchmark::State& state) {
    const Package package;
    const std::vector<Matrix> pool = zones(static_cast<size_t>(state.range(0)), 1);
    for (auto _ : state) {
        state.PauseTiming();
        cdd_cache_clear();
        state.ResumeTiming();
        const CDDHandle d(union_of(pool));
        benchmark::DoNotOptimize(d.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildFromZones)->Arg(4)->Arg(16)->Arg(32);

void BM_Conjunction(benchmark::State& state) {
    const Package package;
    const size_t count = static_cast<size_t>(state.range(0));
    const CDDHandle a(union_of(zones(count, 2)));
    const CDDHandle b(union_of(zones(count, 3)));
    for (auto _ : state) {
        state.PauseTiming();
        cdd_cache_clear();
        state.ResumeTiming();
        const CDDHandle c(cdd_and(a, b));
        benchmark::DoNotOptimize(c.get());
    }
}
BENCHMARK(BM_Conjunction)->Arg(4)->Arg(16)->Arg(32);

// D = reduce(zone and not Z) for several zones Z, then D split into zones.
void BM_DeadlockPattern(benchmark::State& state) {
    const Package package;
    const std::vector<Matrix> pool = zones(static_cast<size_t>(state.range(0)) + 1, 4);
    Matrix out(kDim * kDim);
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cdd_cache_clear();
        state.ResumeTiming();
        const uint64_t before = bench::heap_allocations();
        CDDHandle d(pool[0].data(), kDim);
        for (size_t k = 1; k < pool.size(); ++k) {
            const CDDHandle z(pool[k].data(), kDim);
            d = cdd_reduce(cdd_minus(d, z));
        }
        int zonesOut = 0;
        while (d.get() != cdd_false) {
            d = cdd_reduce(cdd_extract_dbm(d, out.data(), kDim));
            ++zonesOut;
        }
        benchmark::DoNotOptimize(zonesOut);
        allocations += bench::heap_allocations() - before;
    }
    state.counters["heap_allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeadlockPattern)->Arg(2)->Arg(8)->Arg(16);

}  // namespace
