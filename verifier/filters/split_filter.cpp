#include "verifier/filters/split_filter.h"

#include <algorithm>

#include "dbm/constrain.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

namespace {

// Above every encoded bound.
constexpr int64_t kNoLimit = int64_t{1} << 40;

// Clock x is constrained by nothing but x >= 0: no upper bound, and every
// lower bound of a difference the reference clock's.
bool isFree(const dbm_bound_t* d, uint32_t n, uint32_t x) {
    for (uint32_t k = 0; k < n; ++k) {
        if (k == x) continue;
        if (d[x * n + k] != dbm_infinity || d[k * n + x] != d[k * n]) return false;
    }
    return true;
}

}  // namespace

SplitFilter::SplitFilter(const DifferenceConstraints& constraints,
                         pipeline::Sink<SuccessorPair>* successor,
                         const ActiveClockReductionFilter* activity)
    : own(constraints), constraints(&own), activity(activity) {
    listPairs();
    connect(successor);
}

SplitFilter::SplitFilter(const DifferenceConstraints* shared,
                         pipeline::Sink<SuccessorPair>* successor,
                         const ActiveClockReductionFilter* activity)
    : constraints(shared), activity(activity) {
    listPairs();
    connect(successor);
}

void SplitFilter::listPairs() {
    pairs.clear();
    for (auto it = constraints->pairs().rbegin(); it != constraints->pairs().rend(); ++it) {
        pairs.push_back({it->first.first, it->first.second, &it->second});
    }
}

void SplitFilter::absorb(const DifferenceBoundLog::Entry& entry) {
    const int64_t k = dbm_bound_constant(entry.bound);
    const bool strict = dbm_bound_is_strict(entry.bound);
    if (constraints == &own) {
        if (k >= 0) own.add(entry.i, entry.j, k, k, strict);
        if (k <= 0) own.add(entry.j, entry.i, -k, -k, !strict);
    }
    // A new pair takes its place in the order.
    if (constraints->pairs().size() != pairs.size()) listPairs();
}

bool SplitFilter::findSplit(const Pending& part, const uint8_t* active, uint32_t& pair,
                            dbm_bound_t& bound) const {
    const uint32_t n = region::dimension(part.state->zone);
    const dbm_bound_t* d = region::matrix(part.state->zone);
    int64_t limit = part.limit;
    for (uint32_t p = part.pair; p < pairs.size(); ++p, limit = kNoLimit) {
        const uint32_t i = pairs[p].i;
        const uint32_t j = pairs[p].j;
        if (i >= n || j >= n) continue;
        if (active != nullptr && (active[i] == 0 || active[j] == 0)) continue;
        if (pairs[p].bounds->count() > kWideBounds && (isFree(d, n, i) || isFree(d, n, j))) {
            continue;
        }
        // Bound b splits when d[i][j] > b and d[j][i] > 1 - b; of the bounds
        // below the limit the largest is the one met first, and when it does
        // not split, no smaller one does.
        const auto b = pairs[p].bounds->largestBelow(std::min<int64_t>(limit, d[i * n + j]));
        if (b && *b > 1 - int64_t{d[j * n + i]}) {
            pair = p;
            bound = *b;
            return true;
        }
    }
    return false;
}

bool SplitFilter::put(SuccessorPair* item) {
    const std::size_t base = pending.size();
    // Every part has the item's locations, so one set of marks serves them
    // all; its place, not its address, survives nested calls.
    const std::size_t marks = activeMarks.size();
    Pending part{item->first, 0, kNoLimit};
    // The part being looked at: ours until it is handed on.
    SymbolicState* current = part.state;
    bool taken = false;
    try {
        if (activity != nullptr) {
            const uint32_t dimension = region::dimension(current->zone);
            activeMarks.resize(marks + dimension);
            activity->markActive(*current, activeMarks.data() + marks, dimension);
        }
        for (;;) {
            uint32_t pair;
            dbm_bound_t bound;
            const uint8_t* active = activity != nullptr ? activeMarks.data() + marks : nullptr;
            if (findSplit(part, active, pair, bound)) {
                // The complement waits; the constraint's side, with everything
                // split from it, is passed on first.
                pending.reserve(pending.size() + 1);
                SymbolicState* copy = SymbolicState::clone(current);
                const uint32_t n = region::dimension(current->zone);
                const Pair& clocks = pairs[pair];
                dbm_constrain(region::matrix(copy->zone), n, clocks.j, clocks.i, 1 - bound);
                pending.push_back({copy, pair, bound});
                dbm_constrain(region::matrix(current->zone), n, clocks.i, clocks.j, bound);
                part = {current, pair, bound};
                continue;
            }
            item->first = current;
            current = nullptr;
            taken = next->put(item) || taken;
            if (pending.size() == base) break;
            part = pending.back();
            pending.pop_back();
            current = part.state;
        }
    } catch (...) {
        if (current != nullptr) SymbolicState::release(current);
        for (std::size_t k = base; k < pending.size(); ++k)
            SymbolicState::release(pending[k].state);
        pending.resize(base);
        activeMarks.resize(marks);
        throw;
    }
    activeMarks.resize(marks);
    return taken;
}
