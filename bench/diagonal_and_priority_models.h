#pragma once

// Model shapes whose search once cost far more than the states it visits,
// as XML model documents: many difference constraints on one edge, a long
// chain of process priorities, and difference bounds read from a variable
// whose declared range is far wider than the values it reaches. The
// search-cost tests and the whole-search benchmarks load them the way a
// client sends them.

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

// Difference guards whose bound is the variable v, declared as `type` (such
// as "int[0,63]" or "int"), in one of three shapes:
//   0: P adds a select value of [1, 10] to v up to six times, which with
//      v = 0 at first gives v 61 values, and goes from s to t through
//      x - y <= v, then to goal once it has added thrice (E<> P.goal holds);
//   1: P0 and P1 compare differences of their clocks and a global clock g
//      with v, which their updates keep within [-5, 6]
//      (P1.L0 --> P1.L0 holds);
//   2: P takes each value of [0, 300] into v from a select, then x - y >
//      v + 1 leads from a to b, once a loop on a that resets y has let x - y
//      grow (A[] v <= 300 and E<> P.b hold).
std::string boundByVariable(int shape, const std::string& type);

// A counter against a clock difference: P, clocks x and y, loops on L0
// (invariant x <= 1) every time unit while c < top, resetting x and
// counting c (declared int[0, top]), so y - x == c holds all along;
// with `edgeToL2`, L0 -> L1 through y - x > c, which never holds, then
// L1 -> L2 storing 3 into int[0,2] w, which would be an error; without it,
// L1 is a dead end. `counters` processes Q0, Q1, ... count n from 0 to
// `counterTop` on a clock of their own (z <= 2, loop z >= 1).
// E<> w == 2, E<> P.L1, A[] !P.L1 and E<> (deadlock && P.L0) hold or fail
// whatever the top.
std::string counterAgainstDifference(int top, bool edgeToL2, int counters = 0, int counterTop = 0);

// A clock against a counter: `processes` copies P0, P1, ... of a template
// with clocks x, y (y <= 3 in L0) and a counter v declared as `type` (such
// as "int[0,4]" or "int"), starting at 0. L0 loops through x >= v && y >= 1
// && v < 4 counting v and resetting y, and through y >= 1 && v >= 4 back to
// v = 0; x is never reset, and x < v leads to L1. v takes 0 to 4 whatever
// its declared range. E<> P0.L1, P0.L0 --> P0.L1 and A<> P0.L1 fail,
// A[] not deadlock and E[] P0.L0 hold.
std::string clockAgainstCounter(const std::string& type, int processes);

}  // namespace shape_models
