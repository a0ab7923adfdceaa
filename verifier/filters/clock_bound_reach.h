#ifndef TESSEL_VERIFIER_FILTERS_CLOCK_BOUND_REACH_H
#define TESSEL_VERIFIER_FILTERS_CLOCK_BOUND_REACH_H

// Which comparisons of a clock with a variable bound are worth an
// exploration of the values the network's variables take
// (verifier/filters/value_exploration.h): those of one clock with a bound
// of many values, some reaching beyond the network's scale, the larger of
// kClockConstantFloor and the largest constant that a guard or invariant
// compares a clock, or a difference of clocks, with (a bound of one value).
//
// The analysis of stored values gives a variable whose stores it cannot
// bound (a function's update, a receiver's, a reflection) every value of
// its declared range, and a clock compared with it would be told apart up
// to the end of that range. A bound within the scale costs the search
// little beyond what the network's own constants already cost.

#include <cstdint>
#include <functional>

struct ClockConstraint;
class System;
class TCTLExpression;

constexpr int64_t kClockConstantFloor = 256;

// The scale of the network's guards and invariants.
int64_t clockConstantScale(System& system);
// Some guard or invariant of the network, or some comparison of the
// formula, compares one clock with a bound of more than one value whose
// values reach beyond `scale`.
bool comparesClockBeyond(System& system, int64_t scale);
bool comparesClockBeyond(TCTLExpression& formula, int64_t scale);

// Calls `f` with every comparison of the network's guards and invariants.
void forEachClockComparison(System& system, const std::function<void(const ClockConstraint&)>& f);

#endif
