#ifndef TESSEL_VERIFIER_MODEL_CLOCK_CONSTANT_LIMIT_H
#define TESSEL_VERIFIER_MODEL_CLOCK_CONSTANT_LIMIT_H

#include <cstdint>

// The largest magnitude a clock constant may have in zones of the given
// dimension (clocks plus the reference clock).
//
// The zone library does not range-check: closure adds two bounds in 32-bit
// arithmetic. In zones built from the model's constants and extrapolated by
// them, every entry is a path of at most dimension - 1 constants, and closure
// adds two such paths, so with constants of magnitude L an encoded sum stays
// below 4 (dimension - 1) L + 2. Keeping that below 2^31 means no sum wraps,
// not even while closure runs into an empty zone's negative cycle. It never
// exceeds the per-constant limit 2^28 - 1.
int32_t maxClockConstant(uint32_t dimension);

// Whether a constant of this magnitude may bound or be assigned to a clock in
// zones of the given dimension.
inline bool clockConstantFits(int64_t constant, uint32_t dimension) {
    const int64_t limit = maxClockConstant(dimension);
    return -limit <= constant && constant <= limit;
}

#endif
