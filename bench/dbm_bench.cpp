// Cost of the zone operations that run for every state explored: closure,
// inclusion between zones, packing a zone into its stored form and back, and
// comparing a zone with a stored one. Zones are random, closed and non-empty,
// of 4 to 32 dimensions; each benchmark cycles through a pool of them. The
// heap_allocations counter shows that none of these touches the heap.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "dbm/closure.h"
#include "dbm/convex_union.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/encoded_writer.h"
#include "dbm/relation.h"
#include "dbm/unconstrained.h"

namespace {

uint64_t heap_allocations = 0;

}  // namespace

// Counting replacements of the global allocation functions; malloc and free
// pair up, which the compiler cannot see through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++heap_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Matrix = std::vector<dbm_bound_t>;

constexpr size_t kPool = 64;

// Constraints around a random valuation (so the zone is not empty): about
// two per clock pair, with slack, as a model's guards and resets leave them.
Matrix raw_zone(uint32_t n, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> value(0, 100);
    std::uniform_int_distribution<int32_t> slack(0, 20);
    std::uniform_int_distribution<uint32_t> clock(0, n - 1);
    std::vector<int32_t> v(n, 0);
    for (uint32_t k = 1; k < n; ++k) v[k] = value(rng);
    Matrix m(n * n);
    dbm_init_unconstrained(m.data(), n);
    for (uint32_t c = 0; c < 2 * n; ++c) {
        const uint32_t i = clock(rng), j = clock(rng);
        if (i == j) continue;
        const dbm_bound_t b = dbm_bound(v[i] - v[j] + slack(rng) + 1, rng() & 1);
        m[i * n + j] = std::min(m[i * n + j], b);
    }
    return m;
}

std::vector<Matrix> closed_zones(uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Matrix> pool;
    for (size_t k = 0; k < kPool; ++k) {
        Matrix m = raw_zone(n, rng);
        dbm_close(m.data(), n);
        pool.push_back(m);
    }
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

void report_allocations(benchmark::State& state, uint64_t before) {
    state.counters["heap_allocations"] = benchmark::Counter(
        static_cast<double>(heap_allocations - before), benchmark::Counter::kAvgIterations);
}

void BM_Close(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::mt19937 rng(1);
    std::vector<Matrix> raw;
    for (size_t k = 0; k < kPool; ++k) raw.push_back(raw_zone(n, rng));
    Matrix work(n * n);
    size_t k = 0;
    const uint64_t before = heap_allocations;
    for (auto _ : state) {
        std::copy(raw[k].begin(), raw[k].end(), work.begin());
        benchmark::DoNotOptimize(dbm_close(work.data(), n));
        k = (k + 1) % kPool;
    }
    report_allocations(state, before);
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
    const uint64_t before = heap_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbm_relation(zones[k].data(), larger[k].data(), n));
        k = (k + 1) % kPool;
    }
    report_allocations(state, before);
}
BENCHMARK(BM_Relation)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

// Minimal-graph encoding with 16-bit values allowed, then decoding.
void BM_WriteReadEncoded(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const std::vector<Matrix> zones = closed_zones(n, 3);
    BumpAllocator alloc;
    Matrix back(n * n);
    size_t k = 0;
    const uint64_t before = heap_allocations;
    for (auto _ : state) {
        alloc.used = 0;
        const uint32_t* block =
            dbm_write_encoded(zones[k].data(), n, true, true, &alloc, BumpAllocator::allocate,
                              BumpAllocator::release, 0);
        benchmark::DoNotOptimize(dbm_read_encoded(back.data(), block));
        benchmark::ClobberMemory();
        k = (k + 1) % kPool;
    }
    report_allocations(state, before);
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
    const uint64_t before = heap_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dbm_relation_encoded_lazy(zones[k].data(), n, stored[k], scratch.data()));
        k = (k + 1) % kPool;
    }
    report_allocations(state, before);
}
BENCHMARK(BM_RelationEncodedLazy)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

}  // namespace
