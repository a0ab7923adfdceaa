// Cost of the zone operations that run for every state explored: closure,
// inclusion between zones, packing a zone into its stored form and back,
// comparing a zone with a stored one, and the diagonal lower/upper
// extrapolation. Zones are random, closed and non-empty,
// of 4 to 32 dimensions; each benchmark cycles through a pool of them. The
// heap_allocations counter shows that none of these touches the heap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/random_zone.h"
#include "dbm/closure.h"
#include "dbm/convex_union.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/encoded_writer.h"
#include "dbm/extrapolation.h"
#include "dbm/lane_choice.h"
#include "dbm/minimal_graph.h"
#include "dbm/relation.h"

namespace {

using Matrix = std::vector<dbm_bound_t>;

constexpr size_t kPool = 64;

// About two constraints per clock pair, as a model's guards and resets leave
// them.
bench::ZoneShape shape(uint32_t n) {
    return {100, 20, 2 * n, false};
}

std::vector<Matrix> closed_zones(uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Matrix> pool;
    for (size_t k = 0; k < kPool; ++k) pool.push_back(bench::random_zone(n, shape(n), rng));
    return pool;
}

// A bump allocator over one buffer, reset for every block: the stores hand
// the writer pooled memory, so the heap is not part of the cost.
struct BumpAllocator {
    std::vector<uint32_t> buffer = std::vector<uint32_t>(1 << 16);
    uint32_t used = 0;
    static uint32_t* allocate(uint32_t n, void* context) {
        auto* self = static_cast<BumpAllocator*>(context);
        uint32_t* p = self->buffer.data() + self->used;
        self->used += n;
        return p;
    }
    static void release(uint32_t*, uint32_t, void*) {}
};

void BM_Close(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::mt19937 rng(1);
    std::vector<Matrix> raw;
    for (size_t k = 0; k < kPool; ++k) raw.push_back(bench::random_constraints(n, shape(n), rng));
    Matrix work(n * n);
    size_t k = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        std::copy(raw[k].begin(), raw[k].end(), work.begin());
        benchmark::DoNotOptimize(dbm_close(work.data(), n));
        k = (k + 1) % kPool;
    }
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_Close)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

// Each zone against a larger one that contains it: the test has to look at
// every entry, as it does for every state already in the passed list.
void BM_Relation(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const std::vector<Matrix> zones = closed_zones(n, 2);
    std::vector<Matrix> larger = zones;
    for (size_t k = 0; k < kPool; ++k)
        dbm_convex_union(larger[k].data(), zones[(k + 1) % kPool].data(), n);
    size_t k = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm_relation(zones[k].data(), larger[k].data(), n));
        k = (k + 1) % kPool;
    }
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_Relation)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

// The minimal constraint graph, which every zone packed into the store
// needs.
void BM_MinimalGraph(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const std::vector<Matrix> zones = closed_zones(n, 5);
    std::vector<uint32_t> graph(dbm_bit_matrix_words(n));
    size_t k = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm_minimal_graph(zones[k].data(), n, graph.data()));
        benchmark::ClobberMemory();
        k = (k + 1) % kPool;
    }
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_MinimalGraph)->Arg(4)->Arg(8)->Arg(13)->Arg(16)->Arg(32);

// Minimal-graph encoding with 16-bit values allowed, then decoding.
void BM_WriteReadEncoded(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const std::vector<Matrix> zones = closed_zones(n, 3);
    BumpAllocator alloc;
    Matrix back(n * n);
    size_t k = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        alloc.used = 0;
        const uint32_t* block =
            dbm_write_encoded(zones[k].data(), n, true, true, &alloc, BumpAllocator::allocate,
                              BumpAllocator::release, 0);
        benchmark::DoNotOptimize(dbm_read_encoded(back.data(), block));
        benchmark::ClobberMemory();
        k = (k + 1) % kPool;
    }
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_WriteReadEncoded)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

// A new zone against stored ones that contain it, as the passed list tests
// inclusion: decided on the stored constraints, without decoding.
void BM_RelationEncodedLazy(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const std::vector<Matrix> zones = closed_zones(n, 4);
    BumpAllocator alloc;
    std::vector<const uint32_t*> stored;
    for (size_t k = 0; k < kPool; ++k) {
        Matrix larger = zones[k];
        dbm_convex_union(larger.data(), zones[(k + 1) % kPool].data(), n);
        stored.push_back(dbm_write_encoded(larger.data(), n, true, true, &alloc,
                                           BumpAllocator::allocate, BumpAllocator::release, 0));
    }
    Matrix scratch(n * n);
    size_t k = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dbm_relation_encoded_lazy(zones[k].data(), n, stored[k], scratch.data()));
        k = (k + 1) % kPool;
    }
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_RelationEncodedLazy)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

// The diagonal lower/upper extrapolation in each of its modes: the
// reference clock without constants (0), with them as the search has them
// (1), and after a delay within upper bounds on some clocks, in one pass
// (2). Constants lie around the clock values, so that some clocks are
// beyond them and some rows are closed again.
void BM_ExtrapolateDiagonalLU(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const int64_t mode = state.range(1);
    const std::vector<Matrix> zones = closed_zones(n, 6);
    std::mt19937 rng(7);
    auto draw = [&rng](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    struct Constants {
        std::vector<int32_t> lower;
        std::vector<int32_t> upper;
        std::vector<dbm_bound_t> bounds;
    };
    std::vector<Constants> constants(kPool);
    for (Constants& c : constants) {
        c.lower.assign(n, 0);
        c.upper.assign(n, 0);
        c.bounds.assign(n, dbm_infinity);
        for (uint32_t x = 1; x < n; ++x) {
            c.upper[x] = draw(0, 9) == 0 ? dbm_no_max_constant : draw(20, 130);
            c.lower[x] =
                dbm_has_max_constant(c.upper[x]) ? draw(20, c.upper[x]) : dbm_no_max_constant;
            if (draw(0, 3) == 0) c.bounds[x] = dbm_le(draw(60, 140));
        }
        if (mode == 0) c.lower[0] = c.upper[0] = dbm_no_max_constant;
    }
    Matrix work(n * n);
    size_t k = 0;
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) {
        std::copy(zones[k].begin(), zones[k].end(), work.begin());
        const Constants& c = constants[k];
        if (mode == 2) {
            benchmark::DoNotOptimize(dbm_delay_extrapolate_diagonal_lu(
                work.data(), n, true, c.bounds.data(), c.lower.data(), c.upper.data()));
        } else {
            dbm_extrapolate_diagonal_lu(work.data(), n, c.lower.data(), c.upper.data());
        }
        benchmark::ClobberMemory();
        k = (k + 1) % kPool;
    }
    bench::report_heap_allocations(state, before);
}
BENCHMARK(BM_ExtrapolateDiagonalLU)
    ->ArgNames({"n", "mode"})
    ->ArgsProduct({{3, 4, 8, 13, 16, 32}, {0, 1, 2}});

// The operations whose cost grows with the cube of the dimension, at the
// dimensions of large models (a token ring of 14 and 16 stations has 44 and
// 50 clocks), on each version of their row loops: 8 and 16 lanes
// (range(1)). A version the processor lacks is skipped.
bool choose_lanes(benchmark::State& state) {
    const bool chosen = state.range(1) == 16 ? dbm_detail::choose_widest_lanes()
                                             : dbm_detail::choose_wide_lanes(true);
    if (!chosen) state.SkipWithError("the processor lacks these lanes");
    return chosen;
}

void BM_CloseOnLanes(benchmark::State& state) {
    if (!choose_lanes(state)) return;
    BM_Close(state);
    dbm_detail::choose_widest_available_lanes();
}
BENCHMARK(BM_CloseOnLanes)->ArgNames({"n", "lanes"})->ArgsProduct({{24, 44, 50}, {8, 16}});

void BM_MinimalGraphOnLanes(benchmark::State& state) {
    if (!choose_lanes(state)) return;
    BM_MinimalGraph(state);
    dbm_detail::choose_widest_available_lanes();
}
BENCHMARK(BM_MinimalGraphOnLanes)->ArgNames({"n", "lanes"})->ArgsProduct({{44, 50}, {8, 16}});

void BM_WriteReadEncodedOnLanes(benchmark::State& state) {
    if (!choose_lanes(state)) return;
    BM_WriteReadEncoded(state);
    dbm_detail::choose_widest_available_lanes();
}
BENCHMARK(BM_WriteReadEncodedOnLanes)->ArgNames({"n", "lanes"})->ArgsProduct({{44, 50}, {8, 16}});

}  // namespace
