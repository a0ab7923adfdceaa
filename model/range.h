#pragma once

#include <cstdint>
#include <limits>

namespace QAMO {

/// A closed interval of 32-bit integers; empty when lower > upper.  The default is
/// the empty interval, the neutral element of `join`.
struct range_t {
    int32_t lower = std::numeric_limits<int32_t>::max();
    int32_t upper = std::numeric_limits<int32_t>::min();

    constexpr range_t() = default;
    constexpr explicit range_t(int32_t value) : lower(value), upper(value) {}
    constexpr range_t(int32_t lower, int32_t upper) : lower(lower), upper(upper) {}

    friend constexpr bool operator==(const range_t&, const range_t&) = default;

    /// The smallest interval containing both.
    constexpr range_t join(const range_t& other) const {
        return range_t(lower < other.lower ? lower : other.lower,
                       upper > other.upper ? upper : other.upper);
    }

    /// The common part; may be empty and is not normalised.
    constexpr range_t intersect(const range_t& other) const {
        return range_t(lower > other.lower ? lower : other.lower,
                       upper < other.upper ? upper : other.upper);
    }

    constexpr bool contains(int32_t value) const { return lower <= value && value <= upper; }
    constexpr bool isEmpty() const { return lower > upper; }

    /// The number of values, modulo 2^32 (the full 32-bit interval gives 0).
    constexpr uint32_t size() const {
        return isEmpty() ? 0 : static_cast<uint32_t>(upper) - static_cast<uint32_t>(lower) + 1u;
    }

    constexpr bool lowerAtMost(const range_t& other) const { return lower <= other.lower; }
};

}  // namespace QAMO
