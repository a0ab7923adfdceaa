// Cost of the base routines on the inputs the verifier feeds them: hashing
// of state-sized word arrays (locations, variables and a zone: 10 to 200
// words) and the allocate/release churn of a state store.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/data_allocator.h"
#include "base/hash.h"

namespace {

void BM_HashWords(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> words(n);
    for (uint32_t i = 0; i < n; ++i) words[i] = i * 0x9e3779b1u + 0x7ffffffe;
    uint32_t seed = 0;
    for (auto _ : state) {
        seed = base_hash_words(words.data(), n, seed);
        benchmark::DoNotOptimize(seed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * 4);
}
BENCHMARK(BM_HashWords)->Arg(10)->Arg(17)->Arg(18)->Arg(37)->Arg(50)->Arg(100)->Arg(200);

// Releases and re-takes blocks of a few sizes, as a store does when states
// are replaced by larger ones.
void BM_DataAllocatorChurn(benchmark::State& state) {
    DataAllocator allocator;
    constexpr uint32_t kSizes[] = {12, 20, 37, 20};
    std::vector<uint32_t*> live;
    for (int i = 0; i < 1024; ++i) live.push_back(allocator.allocate(kSizes[i % 4]));
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t size = kSizes[next % 4];
        allocator.deallocate(live[next], size);
        live[next] = allocator.allocate(size);
        benchmark::DoNotOptimize(live[next]);
        next = (next + 1) % live.size();
    }
}
BENCHMARK(BM_DataAllocatorChurn);

}  // namespace
