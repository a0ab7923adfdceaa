#pragma once

// Networks on which a search for a trace of least length or least time
// meets many states again on shorter paths: a search that takes a state
// before its shortest path to it has been seen explores it once per path
// that improves on the last. The search-order tests and the whole-search
// benchmarks load them the way a client sends them.

#include <string>

namespace least_cost_models {

// Three processes with two clocks each sharing v (int[0,3]) and w
// (int[0,2]): P0 goes round L0 and L1 adding 3 or 1 to v modulo 4, through
// difference guards of x - y and y - x against each value of v; P1 leaves
// its committed L0 at once, and P2 steps between L0, L1 and L2 through
// guards of y - x against v, setting v to 3 - v and counting w modulo 3.
std::string differenceLoops();

// One process P0 with clocks x and y and a counter c (int[0,79]) that its
// loops move by 11, 2 or 3 modulo 80: every value of c is reached on paths
// of many lengths. With `differenceGuards`, the two edges out of L1 compare
// the difference of x and y with c modulo 4; without, they compare single
// clocks with constants.
// P0.L3 is unreachable: its only edge needs x > 3 in L2, whose invariant is
// x <= 3. w (int[0,2]) counts P0's visits to L2 modulo 3.
std::string counterModulo(bool differenceGuards);

// Three members of a scalarset, each with clocks x and y in one location
// (invariant x <= 9 && y <= yBound) and two loops, one resetting x from
// x >= 2, the other y from y >= 5: a single discrete part whose zones are
// reached again and again, larger each time, on longer paths. A search
// that keeps costs meets each zone at many depths and times.
std::string resetPairs(int yBound);

}  // namespace least_cost_models
