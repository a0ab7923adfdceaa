#ifndef TESSEL_VERIFIER_FILTERS_MET_CONSTANT_SCALE_H
#define TESSEL_VERIFIER_FILTERS_MET_CONSTANT_SCALE_H

// How far the constants of a network's own clock comparisons reach, which
// decides the comparisons whose constants follow the values a search meets
// (ClockConstraint::takesMetConstants): those of one clock with a bound of
// many values, some reaching beyond the largest constant any guard or
// invariant compares a clock with and beyond kMetConstantFloor.
//
// A bound the analysis of stored values describes exactly gives constants
// no larger than its values, and a clock compared with a constant below the
// network's own costs the search little: such a bound keeps the constants
// of every value, which cost one search. A bound whose values reach far
// beyond (a variable whose stores the analysis could not bound, so that it
// takes the declared range) would tell a clock apart up to the end of that
// range; its constants come from the values met instead, which costs a few
// searches at most but no more zones than the network's runs call for.

#include <cstdint>

class System;

// Bounds within this reach keep every value's constants, whatever the
// network compares: a clock told apart up to a few hundred costs little.
constexpr int64_t kMetConstantFloor = 256;

// Sets the scale of the network's log to the larger of kMetConstantFloor
// and the largest magnitude of a constant that a guard or invariant of the
// network compares a clock, or a difference of clocks, with (bounds of a
// single value), and tells it whether some guard or invariant then takes
// met constants. Once, after the network is compiled.
void settleMetConstants(System& system);

#endif
