#pragma once

// Two model shapes whose search once cost far more than the states it
// visits, as XML model documents: many difference constraints on one edge,
// and a long chain of process priorities. The search-cost tests and the
// whole-search benchmarks load them the way a client sends them.

#include <string>

namespace shape_models {

// One process P with clocks c[0..clocks-1] and one edge a -> b guarded by
// c[i] - c[j] <= 3 for every i < j, and for every i > j too when
// `bothDirections`; no clock is ever reset.
std::string diagonalGuard(int clocks, bool bothDirections);

// `processes` copies Q0..Q(n-1) of a one-edge template (a -> b) under
// `system Q0 < Q1 < ... ;`: in every state only the highest process that
// is still in a may move, so E<> Q0.b is found after n steps. With
// `clockEach` every copy has a clock of its own (never read), so the zone
// has n clocks and the higher transitions block the lower ones by zones.
std::string priorityChain(int processes, bool clockEach = false);

}  // namespace shape_models
