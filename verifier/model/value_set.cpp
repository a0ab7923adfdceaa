/*
 * Builds and combines sets of integers as sorted runs. Input that may be unordered, overlapping or
 * touching goes through normalise, which leaves one form for each set of values, so equality can
 * compare the runs directly. Lookup and clipping rely on that same form.
 */
#include "verifier/model/value_set.h"

#include <algorithm>
#include <iterator>

namespace {

// Sorts the runs and joins those that overlap or touch; drops empty ones.
void normalise(std::vector<ValueSet::Run>& runs) {
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [](const ValueSet::Run& run) { return run.first > run.last; }),
               runs.end());
    std::sort(runs.begin(), runs.end(),
              [](const ValueSet::Run& a, const ValueSet::Run& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (const ValueSet::Run& run : runs) {
        // Bounds are widened so that last + 1 cannot overflow at the largest int32_t. After {1,
        // 3}, a run {4, 6} meets 4 <= 3 + 1 and gives {1, 6}, while {5, 6} stays apart.
        if (kept > 0 && int64_t{run.first} <= int64_t{runs[kept - 1].last} + 1) {
            runs[kept - 1].last = std::max(runs[kept - 1].last, run.last);
        } else {
            runs[kept++] = run;
        }
    }
    runs.resize(kept);
}

}  // namespace

ValueSet ValueSet::range(int32_t first, int32_t last) {
    ValueSet set;
    if (first <= last) set.runs_.push_back({first, last});
    return set;
}

ValueSet ValueSet::of(std::vector<Run> runs) {
    normalise(runs);
    ValueSet set;
    set.runs_ = std::move(runs);
    return set;
}

uint64_t ValueSet::count() const {
    uint64_t total = 0;
    // A single run can hold all 2^32 values, so its length is computed in 64 bits.
    for (const Run& run : runs_) total += static_cast<uint64_t>(int64_t{run.last} - run.first + 1);
    return total;
}

bool ValueSet::contains(int32_t value) const {
    auto after = std::upper_bound(runs_.begin(), runs_.end(), value,
                                  [](int32_t v, const Run& run) { return v < run.first; });
    // Only the last run starting at or before value can hold it; when there is none, value lies
    // below the whole set.
    return after != runs_.begin() && std::prev(after)->last >= value;
}

void ValueSet::add(const ValueSet& other) {
    if (other.empty()) return;
    if (empty()) {
        runs_ = other.runs_;
        return;
    }
    std::vector<Run> merged;
    merged.reserve(runs_.size() + other.runs_.size());
    std::merge(runs_.begin(), runs_.end(), other.runs_.begin(), other.runs_.end(),
               std::back_inserter(merged),
               [](const Run& a, const Run& b) { return a.first < b.first; });
    normalise(merged);
    runs_ = std::move(merged);
}

ValueSet ValueSet::within(int32_t first, int32_t last) const {
    ValueSet set;
    // Clipping keeps the order of the runs and the gaps between them, so the result needs no
    // normalise.
    for (const Run& run : runs_) {
        const int32_t low = std::max(run.first, first);
        const int32_t high = std::min(run.last, last);
        if (low <= high) set.runs_.push_back({low, high});
    }
    return set;
}
