#include "verifier/filters/difference_constraints.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The constants whose bounds, and whose bounds' complements 1 - b, encode
// without overflow and stay below dbm_infinity.
constexpr int64_t kLowestConstant = -((int64_t{1} << 30) - 1);
constexpr int64_t kHighestConstant = (int64_t{1} << 30) - 2;

// Floor division by 2.
int64_t half_down(int64_t value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// The runs as first -> last, merged on insertion; the number of constants
// that were not in the runs before.
uint64_t add_run(std::map<int32_t, int32_t>& runs, int64_t low, int64_t high) {
    low = std::max(low, kLowestConstant);
    high = std::min(high, kHighestConstant);
    if (low > high) return 0;
    // A bound met value by value upwards lands above every run: it extends
    // the last one or follows it.
    if (!runs.empty()) {
        const auto last = std::prev(runs.end());
        if (low > int64_t{last->second}) {
            if (low == int64_t{last->second} + 1) {
                last->second = static_cast<int32_t>(high);
            } else {
                runs.emplace_hint(runs.end(), static_cast<int32_t>(low),
                                  static_cast<int32_t>(high));
            }
            return static_cast<uint64_t>(high - low + 1);
        }
    }
    // The first run that overlaps [low, high] or touches it takes in the
    // range and every later run it reaches; a bound met value by value
    // extends one run in place, without giving back or taking a node.
    auto it = runs.upper_bound(static_cast<int32_t>(low));
    if (it != runs.begin() && std::prev(it)->second + int64_t{1} >= low) --it;
    if (it == runs.end() || it->first > high + 1) {
        runs.emplace_hint(it, static_cast<int32_t>(low), static_cast<int32_t>(high));
        return static_cast<uint64_t>(high - low + 1);
    }
    int64_t absorbed = int64_t{it->second} - it->first + 1;
    const int64_t first = std::min<int64_t>(low, it->first);
    int64_t last = std::max<int64_t>(high, it->second);
    auto next = std::next(it);
    while (next != runs.end() && next->first <= last + 1) {
        last = std::max<int64_t>(last, next->second);
        absorbed += int64_t{next->second} - next->first + 1;
        next = runs.erase(next);
    }
    if (first == it->first) {
        it->second = static_cast<int32_t>(last);
    } else {
        // Moved down: the same node under its new first constant.
        auto node = runs.extract(it);
        node.key() = static_cast<int32_t>(first);
        node.mapped() = static_cast<int32_t>(last);
        runs.insert(next, std::move(node));
    }
    return static_cast<uint64_t>(last - first + 1 - absorbed);
}

// The largest constant of the runs at most `k`.
std::optional<int64_t> largest_at_most(const std::map<int32_t, int32_t>& runs, int64_t k) {
    if (k < kLowestConstant) return std::nullopt;
    auto it = runs.upper_bound(static_cast<int32_t>(std::min(k, kHighestConstant)));
    if (it == runs.begin()) return std::nullopt;
    --it;
    return std::min<int64_t>(k, it->second);
}

// The smallest constant of the runs at least `k`.
std::optional<int64_t> smallest_at_least(const std::map<int32_t, int32_t>& runs, int64_t k) {
    if (k > kHighestConstant) return std::nullopt;
    const int64_t key = std::max(k, kLowestConstant);
    auto it = runs.upper_bound(static_cast<int32_t>(key));
    if (it != runs.begin() && std::prev(it)->second >= key) return key;
    if (it == runs.end()) return std::nullopt;
    return it->first;
}

}  // namespace

void DifferenceConstraints::Bounds::add(int64_t low, int64_t high, bool strict) {
    total += add_run(runs[strict ? 0 : 1], low, high);
}

void DifferenceConstraints::Bounds::merge(const Bounds& other) {
    for (int s = 0; s < 2; ++s) {
        for (const auto& [first, last] : other.runs[s]) total += add_run(runs[s], first, last);
    }
}

bool DifferenceConstraints::Bounds::operator==(const Bounds& other) const {
    return runs[0] == other.runs[0] && runs[1] == other.runs[1];
}

// A strict bound of k encodes as 2k, a non-strict one as 2k + 1.
std::optional<dbm_bound_t> DifferenceConstraints::Bounds::largestBelow(int64_t limit) const {
    std::optional<int64_t> best;
    for (int s = 0; s < 2; ++s) {
        // 2k + s < limit
        if (const auto k = largest_at_most(runs[s], half_down(limit - 1 - s))) {
            const int64_t bound = 2 * *k + s;
            if (!best || bound > *best) best = bound;
        }
    }
    if (!best) return std::nullopt;
    return static_cast<dbm_bound_t>(*best);
}

std::optional<dbm_bound_t> DifferenceConstraints::Bounds::smallestAbove(int64_t limit) const {
    std::optional<int64_t> best;
    for (int s = 0; s < 2; ++s) {
        // 2k + s > limit
        if (const auto k = smallest_at_least(runs[s], half_down(limit - s) + 1)) {
            const int64_t bound = 2 * *k + s;
            if (!best || bound < *best) best = bound;
        }
    }
    if (!best) return std::nullopt;
    return static_cast<dbm_bound_t>(*best);
}


void DifferenceConstraints::add(uint32_t i, uint32_t j, int64_t low, int64_t high, bool strict) {
    if (low > high || high < kLowestConstant || low > kHighestConstant) return;
    pairs_[{i, j}].add(low, high, strict);
}

void DifferenceConstraints::merge(const DifferenceConstraints& other) {
    for (const auto& [clocks, bounds] : other.pairs_) pairs_[clocks].merge(bounds);
}

uint64_t DifferenceConstraints::size() const {
    uint64_t total = 0;
    for (const auto& entry : pairs_) total += entry.second.count();
    return total;
}
