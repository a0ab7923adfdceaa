// Cost of the federation operations: subtraction (federation minus zone and
// minus federation) and the six reductions, on random federations of
// overlapping zones in 4 to 12 dimensions. Each benchmark cycles through a
// pool of inputs; every iteration works on a private copy, so the cost of
// copying the member list (which shares the zones) is included. The
// heap_allocations counter shows that, once the node and cell pools have
// grown, none of this touches the heap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/random_zone.h"
#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/dbm_handle.h"
#include "dbm/federation.h"

namespace {

using Matrix = std::vector<dbm_bound_t>;

constexpr size_t kPool = 32;

// Bounds on every clock and a few differences: zones drawn this way overlap
// often.
Matrix random_zone(uint32_t n, std::mt19937& rng) {
    return bench::random_zone(n, {20, 8, n, true}, rng);
}

Federation random_federation(uint32_t n, uint32_t members, std::mt19937& rng) {
    Federation f(n);
    for (uint32_t k = 0; k < members; ++k) {
        const Matrix m = random_zone(n, rng);
        FederationCell* cell = Federation::allocateCell(nullptr);
        cell->zone = DBMHandle(m.data(), n);
        f.pushCell(cell);
    }
    return f;
}

// whole with two clocks cut at the middle of their ranges: x_i below its
// middle, x_j above.
Matrix cut_zone(const Matrix& whole, uint32_t n, std::mt19937& rng) {
    std::uniform_int_distribution<uint32_t> clock(1, n - 1);
    Matrix cut = whole;
    const uint32_t i = clock(rng), j = clock(rng);
    const int32_t i_mid = (dbm_bound_constant(whole[i * n]) - dbm_bound_constant(whole[i])) / 2;
    const int32_t j_mid = (dbm_bound_constant(whole[j * n]) - dbm_bound_constant(whole[j])) / 2;
    dbm_constrain(cut.data(), n, i, 0, dbm_le(i_mid));
    if (!dbm_constrain(cut.data(), n, 0, j, dbm_le(-j_mid))) return whole;
    return cut;
}

// Each zone cut into the pieces outside another zone and the piece inside
// it: many members that touch and whose unions are convex, as reductions
// meet them.
Federation fragmented_federation(uint32_t n, uint32_t zones, std::mt19937& rng) {
    Federation f(n);
    for (uint32_t k = 0; k < zones; ++k) {
        const Matrix whole = random_zone(n, rng);
        const Matrix cut = cut_zone(whole, n, rng);
        Federation pieces = Federation::difference(whole.data(), cut.data(), n);
        Federation inside(whole.data(), n);
        inside.intersect(cut.data());
        pieces.appendFederation(inside);
        f.appendFederation(pieces);
    }
    return f;
}

void report(benchmark::State& state, uint64_t before, uint64_t members) {
    bench::report_heap_allocations(state, before);
    state.counters["members_after"] =
        benchmark::Counter(static_cast<double>(members), benchmark::Counter::kAvgIterations);
}

// Runs op on a private copy of each input in turn, once untimed to let the
// pools grow.
template <typename Op>
void run(benchmark::State& state, const std::vector<Federation>& inputs, Op op) {
    for (const Federation& input : inputs) {
        Federation f = input;
        f.makePrivate();
        op(f);
    }
    size_t k = 0;
    uint64_t members = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        Federation f = inputs[k];
        f.makePrivate();
        op(f);
        members += f.size();
        benchmark::DoNotOptimize(f.firstCell());
        k = (k + 1) % inputs.size();
    }
    report(state, before, members);
}

void BM_SubtractZone(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const uint32_t members = static_cast<uint32_t>(state.range(1));
    std::mt19937 rng(1);
    std::vector<Federation> inputs;
    std::vector<Matrix> zones;
    for (size_t k = 0; k < kPool; ++k) {
        inputs.push_back(random_federation(n, members, rng));
        zones.push_back(random_zone(n, rng));
    }
    size_t z = 0;
    run(state, inputs, [&](Federation& f) {
        f.subtract(zones[z].data());
        z = (z + 1) % zones.size();
    });
}
BENCHMARK(BM_SubtractZone)->Args({4, 4})->Args({8, 4})->Args({8, 16})->Args({12, 16});

void BM_SubtractFederation(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const uint32_t members = static_cast<uint32_t>(state.range(1));
    std::mt19937 rng(2);
    std::vector<Federation> inputs;
    std::vector<Federation> subtrahends;
    for (size_t k = 0; k < kPool; ++k) {
        inputs.push_back(random_federation(n, members, rng));
        subtrahends.push_back(random_federation(n, 3, rng));
    }
    size_t s = 0;
    run(state, inputs, [&](Federation& f) {
        f.subtract(subtrahends[s]);
        s = (s + 1) % subtrahends.size();
    });
}
BENCHMARK(BM_SubtractFederation)->Args({4, 4})->Args({8, 4})->Args({8, 16})->Args({12, 16});

template <void (Federation::*Reduce)()>
void BM_Reduce(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::mt19937 rng(3);
    std::vector<Federation> inputs;
    uint64_t members = 0;
    for (size_t k = 0; k < kPool; ++k) {
        inputs.push_back(fragmented_federation(n, 3, rng));
        members += inputs.back().size();
    }
    state.counters["members_before"] = static_cast<double>(members) / kPool;
    run(state, inputs, [](Federation& f) { (f.*Reduce)(); });
}
BENCHMARK(BM_Reduce<&Federation::reduceIncluded>)->Arg(4)->Arg(8);
BENCHMARK(BM_Reduce<&Federation::reduceByMerging>)->Arg(4)->Arg(8);
BENCHMARK(BM_Reduce<&Federation::reduceByCover>)->Arg(4)->Arg(8);
BENCHMARK(BM_Reduce<&Federation::reduceByComplement>)->Arg(4)->Arg(8);
BENCHMARK(BM_Reduce<&Federation::reduceByGroups>)->Arg(4)->Arg(8);
BENCHMARK(BM_Reduce<&Federation::reduceByComponents>)->Arg(4)->Arg(8);

// A handle operation that changes nothing on a shared node reads the bounds
// and copies nothing.
void BM_SharedNoChange(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::mt19937 rng(4);
    Matrix m = random_zone(n, rng);
    for (uint32_t k = 1; k < n; ++k) m[k * n] = dbm_infinity;
    dbm_close(m.data(), n);
    const DBMHandle shared(m.data(), n);
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        DBMHandle h = shared;
        h.future();
        benchmark::DoNotOptimize(h.word());
    }
    report(state, before, 0);
}
BENCHMARK(BM_SharedNoChange)->Arg(8)->Arg(32);

}  // namespace
