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

// The count in the high byte over the sum, as an unsigned number moved into
// the signed range.
int32_t keyOf(uint32_t count, int64_t sum) {
    if (count >= kCountLimit) return INT32_MAX;
    const int64_t clamped = sum > kSumLimit ? kSumLimit : sum < -kSumLimit ? -kSumLimit : sum;
    const uint32_t key = (count << 24) | static_cast<uint32_t>(clamped + kSumLimit);
    return static_cast<int32_t>(key ^ 0x80000000u);
}

// Unbounded entries counted, finite ones summed, over one part.
struct Part {
    uint32_t count = 0;
    int64_t sum = 0;

    void add(dbm_bound_t b) {
        if (b == dbm_infinity) {
            ++count;
        } else {
            sum += b > kTermLimit ? kTermLimit : b < -kTermLimit ? -kTermLimit : b;
        }
    }
    // The entries [from, to) of a row, four at a time.
    void addRow(const dbm_bound_t* row, uint32_t from, uint32_t to) {
        const Lanes infinity{dbm_infinity, dbm_infinity, dbm_infinity, dbm_infinity};
        const Lanes limit{kTermLimit, kTermLimit, kTermLimit, kTermLimit};
        Lanes unbounded{0, 0, 0, 0};
        Lanes total{0, 0, 0, 0};
        uint32_t j = from;
        for (; j + 4 <= to; j += 4) {
            const Lanes b = load_lanes(row + j);
            const Lanes isInfinite = b == infinity;  // -1 in a lane that is
            unbounded -= isInfinite;
            Lanes term = b & ~isInfinite;
            term = term > limit ? limit : term;
            term = term < -limit ? -limit : term;
            total += term;
        }
        count += static_cast<uint32_t>(unbounded[0] + unbounded[1] + unbounded[2] + unbounded[3]);
        sum += int64_t{total[0]} + total[1] + total[2] + total[3];
        for (; j < to; ++j) add(row[j]);
    }
    int32_t key() const { return keyOf(count, sum); }
};

}  // namespace

dbm_inclusion_keys_t dbm_inclusion_keys(const dbm_bound_t* dbm, uint32_t n) {
    Part lower;  // row 0
    Part upper;  // column 0
    Part above;  // differences above the diagonal
    Part below;  // differences below it
    if (n <= 8 || n > kLaneDimension) {
        // Rows shorter than a vector, one bound at a time.
        for (uint32_t j = 1; j < n; ++j) lower.add(dbm[j]);
        for (uint32_t i = 1; i < n; ++i) {
            const dbm_bound_t* row = dbm + i * n;
            upper.add(row[0]);
            for (uint32_t j = 1; j < i; ++j) below.add(row[j]);
            for (uint32_t j = i + 1; j < n; ++j) above.add(row[j]);
        }
    } else {
        lower.addRow(dbm, 1, n);
        for (uint32_t i = 1; i < n; ++i) {
            const dbm_bound_t* row = dbm + i * n;
            upper.add(row[0]);
            below.addRow(row, 1, i);
            above.addRow(row, i + 1, n);
        }
    }
    return {{lower.key(), upper.key(), above.key(), below.key()}};
}
