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
    sides.reserve(info.getDifferences().size());
    connect(successor);
}

bool BasicNormFilter::put(SuccessorPair* item) {
    int32_t* zone = item->first->zone;
    const uint32_t n = region::dimension(zone);
    dbm_bound_t* d = region::matrix(zone);
    if (maxConstants.size() < n) maxConstants.resize(n, dbm_no_max_constant);
    sides.clear();
    for (const NormalisationInfo::Difference& difference : info.getDifferences()) {
        const uint32_t i = difference.i;
        const uint32_t j = difference.j;
        const dbm_bound_t b = difference.bound;
        if (i >= n || j >= n) continue;
        if (d[i * n + j] <= b || d[j * n + i] > 1 - b) {
            sides.push_back({i, j, b});
        } else {
            sides.push_back({j, i, 1 - b});
        }
    }
    dbm_extrapolate_max(d, n, maxConstants.data());
    for (const dbm_constraint_t& side : sides) dbm_constrain(d, n, side.i, side.j, side.bound);
    return next->put(item);
}
