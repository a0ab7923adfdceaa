/*
 * Works on a chain of nodes linked backwards by predecessor, each holding a symbolic state and the
 * edges that lead into it. One pass narrows every earlier zone to what can still reach the end;
 * another carries a clock valuation from the last state to the first and records the time spent in
 * each. computeDelays takes the zones as it finds them, so any narrowing has to come before it.
 */
#include "server/path.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "dbm/bound.h"
#include "dbm/delay.h"
#include "server/proxy_state.h"
#include "server/reset_recorder.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/model/edge.h"
#include "verifier/model/region.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

using RegionCopy = std::unique_ptr<int32_t[], void (*)(int32_t*)>;

RegionCopy copyRegion(const int32_t* zone) {
    return RegionCopy(region::copy(zone), region::destroy);
}

// The time a state's valuation has spent in it: the least, over the clocks,
// of the value minus the clock's lower bound in the zone (a little less for
// a strict bound); 0 where time may not pass.
double delayOf(SymbolicState& state, const std::vector<float>& valuation) {
    if (!timeMayPass(state)) return 0;
    const uint32_t n = region::dimension(state.zone);
    const dbm_bound_t* m = region::matrix(state.zone);
    double d = std::numeric_limits<double>::infinity();
    for (uint32_t i = 1; i < n && i < valuation.size(); ++i) {
        const dbm_bound_t lower = m[i];
        // The matrix's first row holds negated lower bounds: for a clock at 5 with lower bound 3
        // this is 5 + (-3) = 2, or 1.5 if the bound is strict.
        double candidate = valuation[i] + static_cast<double>(dbm_bound_constant(lower));
        if (dbm_bound_is_strict(lower)) candidate -= 0.5;
        d = std::min(d, candidate);
    }
    return d == std::numeric_limits<double>::infinity() ? 0 : d;
}

}  // namespace

Path::~Path() {
    SymbolicState::release(state);
    // Unlinks the predecessors this node alone kept alive one by one, so a
    // long path never unwinds recursively.
    PathRef link = std::move(predecessor);
    // A count of 1 means only link holds the node. Its predecessor is moved out first, so its own
    // destructor finds nothing to unwind; a node shared with another path ends the loop.
    while (link && link->getReferenceCount() == 1) {
        PathRef before = std::move(link->predecessor);
        link = std::move(before);
    }
}

Path* Path::first(Path* last) {
    Path* node = last;
    while (node->predecessor) {
        // A predecessor shared by several paths keeps the successor set by the latest call.
        node->predecessor->successor = node;
        node = node->predecessor.get();
    }
    return node;
}

void Path::narrowBackwards(Path* last) {
    for (Path* node = last; node->predecessor; node = node->predecessor.get()) {
        Path* q = node->predecessor.get();
        RegionCopy zone = copyRegion(node->state->zone);
        q->state->system->preimage(*q->state, node->edges, zone.get());
        if (timeMayPass(*q->state)) {
            dbm_past(region::matrix(zone.get()), region::dimension(zone.get()), 1);
        }
        // The next round starts from this narrowed zone, which is how a limit at the end reaches
        // the first state.
        region::intersect(q->state->zone, zone.get());
    }
}

void shiftValuation(std::vector<float>& valuation, float x) {
    if (x == 0) return;
    for (std::size_t i = 1; i < valuation.size(); ++i) valuation[i] += x;
}

void Path::computeDelays(Path* last, std::vector<float>& valuation) {
    const uint32_t n = static_cast<uint32_t>(valuation.size());
    if (n <= 1) return;
    last->delay = delayOf(*last->state, valuation);
    shiftValuation(valuation, static_cast<float>(-last->delay));

    for (Path* node = last; node->predecessor; node = node->predecessor.get()) {
        Path* q = node->predecessor.get();
        std::vector<uint8_t> flags(n, 0);
        uint32_t resets = 0;
        ResetRecorder recorder(*q->state, VariableInfo::ordinary().size(),
                               VariableInfo::meta().size(), flags.data(), n, &resets);
        for (Edge* edge : node->edges) edge->applyUpdate(recorder);
        // A clock that is not reset has the same value on both sides of the edge. A reset one has
        // lost its earlier value, so a new one is picked from a copy of the predecessor's zone cut
        // down by the guards.
        if (resets > 0) {
            RegionCopy zone = copyRegion(q->state->zone);
            ProxyState proxy(*q->state, zone.get());
            for (Edge* edge : node->edges) edge->constrainGuard(proxy);
            region::pickValuation(zone.get(), valuation.data(), flags.data());
        }
        q->delay = delayOf(*q->state, valuation);
        shiftValuation(valuation, static_cast<float>(-q->delay));
    }
}
