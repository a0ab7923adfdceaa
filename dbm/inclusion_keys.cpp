#include "dbm/inclusion_keys.h"

#include "dbm/lanes.h"

using dbm_detail::Lanes;
using dbm_detail::load_lanes;

namespace {

constexpr uint32_t kCountLimit = 255;
constexpr int64_t kSumLimit = (int64_t{1} << 23) - 1;
// Each finite bound enters the sum clamped to this magnitude (clamping keeps
// the order), so that four lanes of 32-bit sums hold a whole matrix of up to
// kLaneDimension clocks; larger ones are summed one bound at a time.
constexpr int32_t kTermLimit = 1 << 16;
constexpr uint32_t kLaneDimension = 362;

int32_t clampTerm(dbm_bound_t b) {
    return b > kTermLimit ? kTermLimit : b < -kTermLimit ? -kTermLimit : b;
}

// Unbounded entries counted, finite ones summed, over one side.
struct Side {
    Lanes unbounded{0, 0, 0, 0};
    Lanes sum{0, 0, 0, 0};
    uint32_t tailUnbounded = 0;
    int64_t tailSum = 0;

    void add(const dbm_bound_t* row, uint32_t from, uint32_t to) {
        const Lanes infinity{dbm_infinity, dbm_infinity, dbm_infinity, dbm_infinity};
        const Lanes limit{kTermLimit, kTermLimit, kTermLimit, kTermLimit};
        uint32_t j = from;
        for (; j + 4 <= to; j += 4) {
            const Lanes b = load_lanes(row + j);
            const Lanes isInfinite = b == infinity;  // -1 in a lane that is
            unbounded -= isInfinite;
            Lanes term = b & ~isInfinite;
            term = term > limit ? limit : term;
            term = term < -limit ? -limit : term;
            sum += term;
        }
        for (; j < to; ++j) addOne(row[j]);
    }
    void addOne(dbm_bound_t b) {
        if (b == dbm_infinity) {
            ++tailUnbounded;
        } else {
            tailSum += clampTerm(b);
        }
    }
    uint32_t key() const {
        const uint32_t count = tailUnbounded + static_cast<uint32_t>(unbounded[0] + unbounded[1] +
                                                                      unbounded[2] + unbounded[3]);
        if (count >= kCountLimit) return UINT32_MAX;
        const int64_t total = tailSum + int64_t{sum[0]} + sum[1] + sum[2] + sum[3];
        const int64_t clamped =
            total > kSumLimit ? kSumLimit : total < -kSumLimit ? -kSumLimit : total;
        return (count << 24) | static_cast<uint32_t>(clamped + kSumLimit);
    }
};

}  // namespace

dbm_inclusion_keys_t dbm_inclusion_keys(const dbm_bound_t* dbm, uint32_t n) {
    Side upper;
    Side lower;
    for (uint32_t i = 0; i < n; ++i) {
        const dbm_bound_t* row = dbm + i * n;
        if (n <= kLaneDimension) {
            lower.add(row, 0, i);
            upper.add(row, i + 1, n);
        } else {
            for (uint32_t j = 0; j < i; ++j) lower.addOne(row[j]);
            for (uint32_t j = i + 1; j < n; ++j) upper.addOne(row[j]);
        }
    }
    return {upper.key(), lower.key()};
}
