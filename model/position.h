#pragma once

#include <cstdint>

namespace QAMO {

/// A span of model text on the running position count of one model: `start` is the
/// first character, `end` one past the last.  Things the system makes itself, rather
/// than reads, carry the default span (0, all bits set).
struct position_t {
    uint32_t start = 0;
    uint32_t end = UINT32_MAX;

    constexpr position_t() = default;
    constexpr position_t(uint32_t start, uint32_t end) : start(start), end(end) {}

    /// True for the span of things that were not read from text.
    constexpr bool isDefault() const { return start == 0 && end == UINT32_MAX; }

    friend constexpr bool operator==(const position_t&, const position_t&) = default;
};

}  // namespace QAMO
