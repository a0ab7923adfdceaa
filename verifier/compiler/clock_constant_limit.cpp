/*
 * Splits the room below the encoding's infinity evenly over the edges of the longest path, capped
 * at the per-constant limit.
 */
#include "verifier/compiler/clock_constant_limit.h"

#include <algorithm>

#include "verifier/model/clock_constraint.h"

int32_t maxClockConstant(uint32_t clocks) {
    // Bounds must stay below the encoding's infinity, 2^30 - 1.
    constexpr int64_t room = (int64_t{1} << 30) - 2;
    // With 4 clocks there are 5 edges, so a constant may reach 1073741822 / 5 = 214748364.
    const int64_t edges = std::max<int64_t>(1, int64_t{clocks} + 1);
    return static_cast<int32_t>(std::min<int64_t>(kClockConstantLimit - 1, room / edges));
}
