/*
 * Tabulates, for each location of each process, how large a constant every clock still has to be
 * told apart up to, and coarsens the zone of each passing state accordingly. initialise fills the
 * table in two passes, first from each location's own constants and then backwards along edges
 * until nothing changes. put reads only the table, so the system and the query's constants must be
 * set before initialise, and the table is indexed by process and by the location's number within
 * it.
 */
#include "verifier/filters/local_normalisation_filter.h"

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

namespace {

// Entries only ever rise, so the order in which the query, invariant and guards are merged does
// not matter.
void raiseTo(std::vector<int32_t>& bounds, const NormalisationInfo& info) {
    for (uint32_t c = 0; c < bounds.size(); ++c) bounds[c] = std::max(bounds[c], info.maxOf(c));
}

}  // namespace

void LocalNormalisationFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION_INFO && value != nullptr) {
        info = *static_cast<const NormalisationInfo*>(value);
    }
}

void LocalNormalisationFilter::initialise() {
    clockCount = std::max<uint32_t>(ClockInfo::size(), 1);
    scratch.assign(clockCount, dbm_no_max_constant);
    table.assign(system->processes.size(), {});
    for (uint32_t p = 0; p < system->processes.size(); ++p) {
        Process& process = *system->processes[p];
        table[p].assign(process.locations.size(),
                        std::vector<int32_t>(clockCount, dbm_no_max_constant));
        for (uint32_t l = 0; l < process.locations.size(); ++l) {
            std::vector<int32_t>& bounds = table[p][l];
            raiseTo(bounds, info);
            NormalisationInfo invariant;
            process.locations[l]->accept(invariant);
            raiseTo(bounds, invariant);
            for (const base::Ref<Edge>& edge : process.outgoing[l]) {
                NormalisationInfo guard;
                edge->accept(guard);
                raiseTo(bounds, guard);
            }
        }
    }
    // Carries constants from target to source until a full round over the edges changes nothing.
    // If a guard leaving B compares x with 5 and an edge from A to B does not write x, A's entry
    // for x rises to at least 5. The loop ends because entries only grow, and only to values
    // already in the table.
    for (uint32_t p = 0; p < system->processes.size(); ++p) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (const base::Ref<Edge>& edge : system->processes[p]->getEdges()) {
                std::vector<int32_t>& source = table[p][edge->source->number];
                const std::vector<int32_t>& target = table[p][edge->target->number];
                for (uint32_t c = 0; c < clockCount; ++c) {
                    // A clock the edge writes loses its old value, so what the target compares it
                    // with says nothing about its value at the source.
                    if (edge->clocksWritten.count(static_cast<int32_t>(c)) != 0) continue;
                    if (source[c] < target[c]) {
                        source[c] = target[c];
                        changed = true;
                    }
                }
            }
        }
    }
}

bool LocalNormalisationFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const uint32_t n = region::dimension(state->zone);
    try {
        if (scratch.size() < n) scratch.resize(n);
    } catch (...) {
        // The item is ours until it is passed on.
        SymbolicState::release(state);
        throw;
    }
    // The maxima of the previous state must go first, or they would carry over into this one.
    // Clocks beyond the table's width keep dbm_no_max_constant.
    scratch[0] = 0;
    std::fill(scratch.begin() + 1, scratch.end(), dbm_no_max_constant);
    for (uint32_t p = 0; p < state->processCount; ++p) {
        const std::vector<int32_t>& bounds = table[p][state->locations()[p]->number];
        const uint32_t limit = std::min<uint32_t>(n, static_cast<uint32_t>(bounds.size()));
        // With two processes whose current locations hold 3 and 7 for a clock, the zone is
        // extrapolated with 7, which suits both.
        for (uint32_t c = 1; c < limit; ++c) scratch[c] = std::max(scratch[c], bounds[c]);
    }
    dbm_extrapolate_diagonal_max(region::matrix(state->zone), n, scratch.data());
    return next->put(item);
}
