#ifndef TESSEL_VERIFIER_COMPILER_CLOCK_CONSTANT_LIMIT_H
#define TESSEL_VERIFIER_COMPILER_CLOCK_CONSTANT_LIMIT_H

// The largest magnitude a clock constant of a model may have. Zones hold
// bounds of magnitude below 2^30, and closing a zone adds the constants
// along paths of up to one edge per clock, so the limit shrinks with the
// clock count: no sum of constraints of the model can leave the encoding.
// It never exceeds the per-constant limit 2^28 - 1.
//
// clocks: the entries of the clock table, the reference clock included. One
// more clock is allowed for, which the model checker may add after
// compilation.

#include <cstdint>

int32_t maxClockConstant(uint32_t clocks);

#endif
