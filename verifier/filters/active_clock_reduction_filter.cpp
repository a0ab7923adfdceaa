/*
 * Works out once, in initialise, which clocks each location still needs, by seeding a set per
 * location and growing the sets backwards along the edges until they settle; put then looks up the
 * sets of a state's locations and frees the remaining clocks of its zone. The system and the
 * query's constants must be set before initialise, which dereferences the one and merges the other
 * into the sets. The buffer marks is reused from call to call, so an instance handles one item at
 * a time.
 */
#include "verifier/filters/active_clock_reduction_filter.h"

#include <algorithm>
#include <ostream>

#include "dbm/free_clock.h"
#include "pipeline/property_keys.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

void ActiveClockReductionFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION_INFO && value != nullptr) {
        info = *static_cast<const NormalisationInfo*>(value);
    }
}

void ActiveClockReductionFilter::initialise() {
    clockCount = std::max<uint32_t>(ClockInfo::size(), 1);
    marks.assign(clockCount, 0);
    active.assign(system->locations.size(), {});
    for (const base::Ref<Process>& process : system->processes) {
        for (Location* location : process->locations) {
            std::set<uint32_t>& clocks = active[location->globalIndex];
            // The query's clocks are put into each location's set, because their values matter
            // wherever the state is.
            info.collectClocks(clocks);
            NormalisationInfo invariant;
            location->accept(invariant);
            invariant.collectClocks(clocks);
            for (const base::Ref<Edge>& edge : process->outgoing[location->number]) {
                NormalisationInfo guard;
                edge->accept(guard);
                guard.collectClocks(clocks);
            }
        }
    }
    // Sets only grow and clocks are finite, so this ends. With edges A to B to C that do not write
    // x and a guard on x leaving C, x enters B and then A, possibly in separate passes.
    for (const base::Ref<Process>& process : system->processes) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (const base::Ref<Edge>& edge : process->getEdges()) {
                std::set<uint32_t>& source = active[edge->source->globalIndex];
                // On a self-loop source is the very set being iterated; each insert then finds its
                // clock present and changes nothing.
                for (uint32_t clock : active[edge->target->globalIndex]) {
                    if (edge->clocksWritten.count(static_cast<int32_t>(clock)) != 0) continue;
                    if (source.insert(clock).second) changed = true;
                }
            }
        }
    }
}

void ActiveClockReductionFilter::markActive(const SymbolicState& state, uint8_t* marks,
                                            uint32_t n) const {
    std::fill(marks, marks + n, 0);
    if (n > 0) marks[0] = 1;
    if (tauClockIndex >= 0 && static_cast<uint32_t>(tauClockIndex) < n) marks[tauClockIndex] = 1;
    for (uint32_t p = 0; p < state.processCount; ++p) {
        for (uint32_t clock : active[state.locations()[p]->globalIndex]) {
            if (clock < n) marks[clock] = 1;
        }
    }
}

bool ActiveClockReductionFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const uint32_t n = region::dimension(state->zone);
    try {
        if (marks.size() < n) marks.resize(n);
        markActive(*state, marks.data(), n);
    } catch (...) {
        // The item is ours until it is passed on.
        SymbolicState::release(state);
        throw;
    }
    // Starts at 1 because index 0 is the reference clock. The zone changes only here, after the
    // steps that may throw.
    for (uint32_t clock = 1; clock < n; ++clock) {
        if (marks[clock] == 0) dbm_free_clock(region::matrix(state->zone), n, clock);
    }
    return next->put(item);
}

std::ostream& ActiveClockReductionFilter::printTable(std::ostream& out) const {
    for (uint32_t l = 0; l < active.size(); ++l) {
        out << system->locations.at(l)->name << ":";
        for (uint32_t clock : active[l]) out << "\t" << ClockInfo::nameOf(clock);
        out << "\n";
    }
    return out;
}
