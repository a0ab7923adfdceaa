/*
 * Rewrites states in place by renaming scalarset elements. Two properties configure it: the
 * scalarsets, and the system whose locations are tabulated by process and number. For a set with
 * two or more elements, put has sort order a permutation through compare, which only reads the
 * state, and then applies it with swap, one exchange at a time. A later set is compared on the
 * state as earlier sets left it. The permutations are scratch kept between calls: put starts from
 * identities and leaves identities behind.
 */
#include "verifier/compiler/symmetry_filter.h"

#include <algorithm>

#include "dbm/bound.h"
#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/location.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"

namespace {

// Clock x is below clock y in the zone: x - y is bounded strictly tighter
// than "<= 0", or exactly by it while y - x is not.
bool below(const int32_t* zone, int32_t x, int32_t y) {
    // If both differences are bounded by exactly "<= 0" the clocks are equal and neither is below
    // the other. If x - y may lie anywhere from -2 to 5, neither order holds and the pair stays
    // undecided.
    const uint32_t n = region::dimension(zone);
    const dbm_bound_t* m = region::matrix(zone);
    const dbm_bound_t xy = m[static_cast<uint32_t>(x) * n + static_cast<uint32_t>(y)];
    const dbm_bound_t yx = m[static_cast<uint32_t>(y) * n + static_cast<uint32_t>(x)];
    return xy < dbm_le_zero || (xy == dbm_le_zero && yx != dbm_le_zero);
}

}  // namespace

// Reads the scalarsets, so they must be set first; put calls this itself while the two counts
// differ.
void SymmetryFilter::initialise() {
    permutations.assign(scalarsets.size(), {});
    for (size_t s = 0; s < scalarsets.size(); ++s) {
        std::vector<int32_t>& identity = permutations[s];
        identity.resize(static_cast<size_t>(scalarsets[s].size));
        for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int32_t>(i);
    }
}

void SymmetryFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SCALARSET_INFO) {
        const auto* info = static_cast<const ScalarInfo*>(value);
        scalarsets.assign(info->getScalarsets().begin(), info->getScalarsets().end());
    } else if (key == pipeline::KEY_SYSTEM) {
        auto* system = static_cast<System*>(const_cast<void*>(value));
        locationsByProcess.assign(system->processes.size(), {});
        for (uint32_t g = 0; g < system->locations.size(); ++g) {
            Location* location = system->locations.at(g);
            auto& list = locationsByProcess.at(static_cast<size_t>(location->processIndex));
            // The list's length is the number the next location must carry, because swap indexes
            // by number: after 0 and 1, a 3 raises the Bug.
            if (static_cast<size_t>(location->number) != list.size()) {
                throw Bug("Location index mismatch in SymmetryFilter");
            }
            list.push_back(location);
        }
    }
}

int32_t SymmetryFilter::compare(const Scalarset& set, const ElementData& a, const ElementData& b,
                                SymbolicState& state) const {
    for (size_t i = 0; i < a.locations.size(); ++i) {
        const int32_t la = state.getLocation(a.locations[i])->number;
        const int32_t lb = state.getLocation(b.locations[i])->number;
        if (lb < la) return -1;
        if (lb > la) return 1;
    }

    const int32_t* values = state.getVariables();
    const std::vector<int32_t>& data = set.data;
    size_t d = 0;
    size_t x = 0;
    // Merges the two index lists in ascending order, which both must already have, so the
    // lowest-numbered variable that tells a from b decides.
    while (d < data.size() || x < a.variables.size()) {
        const bool dataFirst =
            x >= a.variables.size() || (d < data.size() && data[d] < a.variables[x]);
        const bool variablesFirst =
            d >= data.size() || (x < a.variables.size() && a.variables[x] < data[d]);
        if (dataFirst) {
            const int32_t v = values[data[d]];
            // The first variable to name either element puts that element first: with a = 0, b = 2
            // and a stored 2 the answer is -1, and swapping the two would turn that 2 into 0.
            if (v == a.value) return 1;
            if (v == b.value) return -1;
            ++d;
        } else if (variablesFirst) {
            const int32_t va = values[a.variables[x]];
            const int32_t vb = values[b.variables[x]];
            if (va < vb) return 1;
            if (va > vb) return -1;
            ++x;
        } else {
            // A variable that is both per-element and of the scalarset's type:
            // compare b's value with the two elements renamed.
            const int32_t vb = values[b.variables[x]];
            // With a = 0 and b = 1, variables that each name their own element hold va = 0 and vb
            // = 1; vb is renamed to 0, so they tie.
            const int32_t c = vb == a.value ? b.value : vb == b.value ? a.value : vb;
            const int32_t va = values[a.variables[x]];
            if (c > va) return 1;
            if (c < va) return -1;
            ++d;
            ++x;
        }
    }

    const int32_t* zone = state.zone;
    for (size_t i = 0; i < a.clocks.size(); ++i) {
        if (below(zone, a.clocks[i], b.clocks[i])) return 1;
        if (below(zone, b.clocks[i], a.clocks[i])) return -1;
    }
    return 0;
}

void SymmetryFilter::swap(const Scalarset& set, const ElementData& a, const ElementData& b,
                          SymbolicState& state) const {
    int32_t* values = state.getVariables();
    for (int32_t d : set.data) {
        if (values[d] == a.value) {
            values[d] = b.value;
        } else if (values[d] == b.value) {
            values[d] = a.value;
        }
    }
    for (size_t i = 0; i < a.locations.size(); ++i) {
        const int32_t pa = a.locations[i];
        const int32_t pb = b.locations[i];
        // Both numbers are read before either process moves, or pb would get its own number back.
        // Each process receives the Location from its own row, not the other's object.
        const int32_t na = state.getLocation(pa)->number;
        const int32_t nb = state.getLocation(pb)->number;
        state.setLocation(static_cast<uint32_t>(pa),
                          locationsByProcess[static_cast<size_t>(pa)][static_cast<size_t>(nb)]);
        state.setLocation(static_cast<uint32_t>(pb),
                          locationsByProcess[static_cast<size_t>(pb)][static_cast<size_t>(na)]);
    }
    for (size_t i = 0; i < a.variables.size(); ++i) {
        std::swap(values[a.variables[i]], values[b.variables[i]]);
    }
    for (size_t i = 0; i < a.clocks.size(); ++i) {
        region::swapClocks(state.zone, static_cast<uint32_t>(a.clocks[i]),
                           static_cast<uint32_t>(b.clocks[i]));
    }
}

void SymmetryFilter::sort(const Scalarset& set, std::vector<int32_t>& p,
                          SymbolicState& state) const {
    const auto& elements = set.elements;
    auto ordered = [&](size_t k) {
        return compare(set, elements[static_cast<size_t>(p[k - 1])],
                       elements[static_cast<size_t>(p[k])], state) != -1;
    };
    // Sweeps forward and backward over a window that shrinks at both ends, so it ends whatever
    // compare answers; undecided clocks need not form the strict weak ordering std::sort demands.
    // Ties keep their order. As lo is at least 1, the unsigned k cannot wrap in the backward loop.
    size_t lo = 1;
    size_t hi = p.size();
    for (;;) {
        bool swapped = false;
        for (size_t k = lo; k < hi; ++k) {
            if (!ordered(k)) {
                std::swap(p[k - 1], p[k]);
                swapped = true;
            }
        }
        --hi;
        if (!swapped) return;
        for (size_t k = hi - 1; k >= lo; --k) {
            if (!ordered(k)) std::swap(p[k - 1], p[k]);
        }
        ++lo;
    }
}

bool SymmetryFilter::put(Pair* pair) {
    if (permutations.size() != scalarsets.size()) initialise();
    SymbolicState& state = *pair->first;
    for (size_t s = 0; s < scalarsets.size(); ++s) {
        const Scalarset& set = scalarsets[s];
        std::vector<int32_t>& p = permutations[s];
        if (p.size() < 2) continue;
        sort(set, p, state);
        for (size_t i = 0; i < p.size(); ++i) {
            if (p[i] == static_cast<int32_t>(i)) continue;
            size_t j = i + 1;
            while (p[j] != static_cast<int32_t>(i)) ++j;
            // p[i] names the element whose contents belong at i. For p = {2, 0, 1}, elements 2 and
            // 0 are exchanged; the old contents of 0 now sit at 2, so p becomes {0, 2, 1}, and
            // exchanging 2 and 1 restores the identity.
            swap(set, set.elements[static_cast<size_t>(p[i])], set.elements[i], state);
            p[j] = p[i];
            p[i] = static_cast<int32_t>(i);
        }
    }
    return next->put(pair);
}
