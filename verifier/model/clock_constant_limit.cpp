/*
 * Shares the room for a path's sum among its edges, capped by the per-constant limit.
 */
#include "verifier/model/clock_constant_limit.h"

#include <algorithm>

int32_t maxClockConstant(uint32_t dimension) {
    constexpr int64_t kPerConstant = (int64_t{1} << 28) - 1;
    constexpr int64_t kPathRoom = (int64_t{1} << 29) - 1;
    // Dimensions 0 and 1 count as one edge, avoiding a zero divisor; dimension 4 yields 178956970.
    const int64_t edges = std::max<int64_t>(1, int64_t{dimension} - 1);
    return static_cast<int32_t>(std::min(kPerConstant, kPathRoom / edges));
}
