#pragma once

#include <cstdint>

namespace QAMO {

// Nodes on the longest path through one type: every name, array dimension,
// record, range and prefix is one. Types are checked, laid out, copied and
// released by recursion over their nesting, so a type written deeper than
// this is refused where it is written. Real models nest a handful of levels.
inline constexpr uint32_t kTypeNestingLimit = 1'000;

}  // namespace QAMO
