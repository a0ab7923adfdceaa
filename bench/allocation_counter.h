#ifndef TESSEL_BENCH_ALLOCATION_COUNTER_H
#define TESSEL_BENCH_ALLOCATION_COUNTER_H

// A benchmark linked with tessel_bench_allocations counts every call of the
// global operator new and new[], so it can show that a hot path stays off
// the heap: read the count before the measured loop and report what it grew
// by.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

// Allocations since the program started.
uint64_t heap_allocations();

// Sets the counter "heap_allocations" to the allocations since `before`,
// averaged over the iterations.
void report_heap_allocations(benchmark::State& state, uint64_t before);

}  // namespace bench

#endif
