#include "verifier/filters/basic_norm_filter.h"

#include <algorithm>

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
    if (maxConstants.size() < n) maxConstants.resize(n, dbm_no_max_constant);
    sides.clear();
    // Every bound of a pair the zone satisfies, or meets on both sides, is
    // recorded as it is, every other one as its complement; of each kind
    // only the tightest matters, as it implies the others.
    for (const auto& [clocks, bounds] : info.getDifferences().pairs()) {
        const uint32_t i = clocks.first;
        const uint32_t j = clocks.second;
        if (i >= n || j >= n) continue;
        // b is recorded as it is when d[i][j] <= b or d[j][i] > 1 - b.
        const int64_t split = std::min(int64_t{d[i * n + j]} - 1, 1 - int64_t{d[j * n + i]});
        if (const auto b = bounds.smallestAbove(split)) sides.push_back({i, j, *b});
        if (const auto b = bounds.largestBelow(split + 1)) sides.push_back({j, i, 1 - *b});
    }
    dbm_extrapolate_max(d, n, maxConstants.data());
    for (const dbm_constraint_t& side : sides) dbm_constrain(d, n, side.i, side.j, side.bound);
    return next->put(item);
}
