#include "verifier/filters/basic_norm_filter.h"

#include <algorithm>
#include <cstring>

#include "dbm/extrapolation.h"
#include "dbm/max_constants.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

BasicNormFilter::BasicNormFilter(const NormalisationInfo& info,
                                 pipeline::Sink<SuccessorPair>* successor)
    : info(info) {
    const uint32_t n = std::max<uint32_t>(ClockInfo::size(), 1);
    maxConstants.resize(n);
    for (uint32_t c = 0; c < n; ++c) maxConstants[c] = info.maxOf(c);
    sides.reserve(2 * info.getDifferences().pairs().size());
    connect(successor);
}

bool BasicNormFilter::put(SuccessorPair* item) {
    int32_t* zone = item->first->zone;
    const uint32_t n = region::dimension(zone);
    dbm_bound_t* d = region::matrix(zone);
    const bool watched = losses != nullptr && losses->lossless();
    try {
        record(d, n);
        // Sized once for the dimension; nothing is allocated per zone.
        if (watched && given.size() < std::size_t{n} * n) given.resize(std::size_t{n} * n);
    } catch (...) {
        // The item is ours until it is passed on.
        SymbolicState::release(item->first);
        throw;
    }
    if (watched) std::memcpy(given.data(), d, sizeof(dbm_bound_t) * n * n);
    dbm_extrapolate_max(d, n, maxConstants.data());
    for (const dbm_constraint_t& side : sides) dbm_constrain(d, n, side.i, side.j, side.bound);
    // Both are closed: equal matrices are equal zones.
    if (watched && std::memcmp(given.data(), d, sizeof(dbm_bound_t) * n * n) != 0) {
        losses->noteLoss();
    }
    return next->put(item);
}

void BasicNormFilter::absorb(const DifferenceBoundLog::Entry& entry) {
    info.addEvaluated(entry);
    const uint32_t n = std::max<uint32_t>(info.size(), static_cast<uint32_t>(maxConstants.size()));
    if (maxConstants.size() < n) maxConstants.resize(n, dbm_no_max_constant);
    maxConstants[entry.i] = info.maxOf(entry.i);
    maxConstants[entry.j] = info.maxOf(entry.j);
    sides.reserve(2 * info.getDifferences().pairs().size());
}

void BasicNormFilter::record(const dbm_bound_t* d, uint32_t n) {
    if (maxConstants.size() < n) maxConstants.resize(n, dbm_no_max_constant);
    sides.clear();
    // Every bound of a pair the zone satisfies is recorded as it is, every
    // one whose complement it satisfies as the complement; of each kind only
    // the tightest matters, as it implies the others. A bound the zone meets
    // on both sides (along a pair the split filter leaves whole) is left out.
    for (const auto& [clocks, bounds] : info.getDifferences().pairs()) {
        const uint32_t i = clocks.first;
        const uint32_t j = clocks.second;
        if (i >= n || j >= n) continue;
        // b when d[i][j] <= b, its complement when d[j][i] <= 1 - b.
        if (const auto b = bounds.smallestAbove(int64_t{d[i * n + j]} - 1)) {
            sides.push_back({i, j, *b});
        }
        if (const auto b = bounds.largestBelow(2 - int64_t{d[j * n + i]})) {
            sides.push_back({j, i, 1 - *b});
        }
    }
}
