#include "verifier/filters/lu_local_normalisation_filter.h"

#include <algorithm>

#include "dbm/extrapolation.h"
#include "dbm/max_constants.h"
#include "pipeline/property_keys.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

void LULocalNormalisationFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION_INFO && value != nullptr) {
        info = *static_cast<const NormalisationInfo*>(value);
    } else if (key == pipeline::KEY_EXTRAPOLATE_LU && value != nullptr) {
        lowerUpper = *static_cast<const bool*>(value);
    }
}

bool LULocalNormalisationFilter::raise(TripleList& list, uint32_t clock, int32_t lower,
                                       int32_t upper) {
    for (Triple& triple : list) {
        if (triple.clock != clock) continue;
        if (triple.lower >= lower && triple.upper >= upper) return false;
        triple.lower = std::max(triple.lower, lower);
        triple.upper = std::max(triple.upper, upper);
        return true;
    }
    list.push_back({clock, lower, upper});
    return true;
}

void LULocalNormalisationFilter::addInfo(TripleList& list, const NormalisationInfo& added) const {
    for (uint32_t c = 0; c < clockCount; ++c) {
        const int32_t lower = added.lowerOf(c);
        const int32_t upper = added.upperOf(c);
        if (c == 0) {
            if (lower > 0 || upper > 0) raise(list, c, lower, upper);
        } else if (lower >= dbm_no_max_constant + 1 || upper >= dbm_no_max_constant + 1) {
            raise(list, c, lower, upper);
        }
    }
}

void LULocalNormalisationFilter::initialise() {
    clockCount = std::max<uint32_t>(ClockInfo::size(), 1);
    lists.assign(system->locations.size(), {});
    for (const base::Ref<Process>& process : system->processes) {
        for (Location* location : process->locations) {
            TripleList& list = lists[location->globalIndex];
            addInfo(list, info);
            NormalisationInfo invariant;
            location->accept(invariant);
            addInfo(list, invariant);
            for (const base::Ref<Edge>& edge : process->outgoing[location->number]) {
                NormalisationInfo guard;
                edge->accept(guard);
                addInfo(list, guard);
            }
        }
    }
    for (const base::Ref<Process>& process : system->processes) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (const base::Ref<Edge>& edge : process->getEdges()) {
                TripleList& source = lists[edge->source->globalIndex];
                const TripleList& target = lists[edge->target->globalIndex];
                for (uint32_t c = 0; c < clockCount; ++c) {
                    if (edge->clocksWritten.count(static_cast<int32_t>(c)) != 0) continue;
                    for (const Triple& triple : target) {
                        if (triple.clock != c) continue;
                        // source and target may be one list: copy first.
                        const Triple found = triple;
                        if (raise(source, c, found.lower, found.upper)) changed = true;
                        break;
                    }
                }
            }
        }
    }
    // Under priorities a transition fires only where no transition of higher
    // priority is enabled, so a guard x >= c of the one bounds the other by
    // x < c: a constant read as a lower bound acts as an upper bound too (and
    // x > c as x <= c). Such models take every constant as both.
    const bool equal = !lowerUpper || system->hasPriorities;
    if (equal) {
        for (TripleList& list : lists) equalise(list);
    }
    // What every list starts with, as the lists have it.
    TripleList shared;
    addInfo(shared, info);
    if (equal) equalise(shared);
    constants.build(*system, lists, shared, clockCount);
}

void LULocalNormalisationFilter::equalise(TripleList& list) const {
    for (Triple& triple : list) {
        const int32_t bound = std::max(triple.lower, triple.upper);
        triple.upper = bound;
        // The hidden clock of fastest traces is read by no guard,
        // invariant or formula, only by the cost of a state, which is
        // its lower bound. Dropping its upper bounds changes nothing
        // the other clocks can do; keeping them makes every turn of a
        // cycle a new state, and a search that never meets its goal
        // would run until the clock reached its bound.
        if (static_cast<int32_t>(triple.clock) != tauClockIndex) triple.lower = bound;
    }
}

LocationLUBounds* LULocalNormalisationFilter::simulationBounds() {
    // The fastest trace reads the hidden clock's lower bound as a cost.
    // Simulation keeps it: a valuation simulates another under these
    // constants through the same edges after the same delays, and the
    // hidden clock, never reset and bounded above only by its raised
    // constant, may lie no higher in the simulating one. So a goal met
    // from the simulated valuation is met from the other no later.
    if (!lowerUpper) return nullptr;
    constants.setOptional(tauClockIndex != -1);
    return &constants;
}

bool LULocalNormalisationFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    try {
        constants.follow(*state);
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    const uint32_t n = region::dimension(state->zone);
    dbm_bound_t* zone = region::matrix(state->zone);
    if (!delayFirst) {
        dbm_extrapolate_diagonal_lu(zone, n, constants.lower(), constants.upper());
        return next->put(item);
    }
    bool kept;
    try {
        // As timeMayPass, with the test of the locations from the table.
        const bool delay = !constants.someUrgentOrCommitted() && !state->hasUrgentTransition();
        if (constants.invariantsAreBounds()) {
            kept = dbm_delay_extrapolate_diagonal_lu(zone, n, delay, constants.bounds(),
                                                     constants.lower(), constants.upper());
        } else {
            kept = state->applyInvariants(delay);
            if (kept) dbm_extrapolate_diagonal_lu(zone, n, constants.lower(), constants.upper());
        }
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    if (!kept) {
        SymbolicState::release(state);
        return false;
    }
    return next->put(item);
}
