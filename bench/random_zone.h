#ifndef TESSEL_BENCH_RANDOM_ZONE_H
#define TESSEL_BENCH_RANDOM_ZONE_H

// Random zones for the zone, federation and diagram benchmarks: constraints
// around a random valuation, so the zone is never empty, as a model's
// guards, invariants and resets leave them.

#include <cstdint>
#include <random>
#include <vector>

#include "dbm/bound.h"

namespace bench {

struct ZoneShape {
    // Clock values of the valuation are drawn from [0, maxValue].
    int32_t maxValue;
    // Every bound is loose by a slack from [0, maxSlack].
    int32_t maxSlack;
    // Bounds between two clocks drawn at random (a pair of equal clocks adds
    // none).
    uint32_t differences;
    // An upper and a lower bound on every clock before the differences.
    bool boundEveryClock;
};

// An n-dimensional matrix of the shape's constraints, not closed.
std::vector<dbm_bound_t> random_constraints(uint32_t n, const ZoneShape& shape, std::mt19937& rng);

// The same, closed.
std::vector<dbm_bound_t> random_zone(uint32_t n, const ZoneShape& shape, std::mt19937& rng);

}  // namespace bench

#endif
