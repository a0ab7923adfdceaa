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
    processCount = static_cast<uint32_t>(system->processes.size());
    lists.assign(system->locations.size(), {});
    lowerScratch.assign(clockCount, dbm_no_max_constant);
    upperScratch.assign(clockCount, dbm_no_max_constant);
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
    if (!lowerUpper) {
        for (TripleList& list : lists) {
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
    }
    flat.clear();
    flatStart.assign(lists.size() + 1, 0);
    for (std::size_t g = 0; g < lists.size(); ++g) {
        flat.insert(flat.end(), lists[g].begin(), lists[g].end());
        flatStart[g + 1] = static_cast<uint32_t>(flat.size());
    }
}

bool LULocalNormalisationFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const uint32_t n = region::dimension(state->zone);
    if (lowerScratch.size() < n) {
        lowerScratch.resize(n);
        upperScratch.resize(n);
    }
    int32_t* lowerOf = lowerScratch.data();
    int32_t* upperOf = upperScratch.data();
    lowerOf[0] = 0;
    upperOf[0] = 0;
    std::fill(lowerOf + 1, lowerOf + n, dbm_no_max_constant);
    std::fill(upperOf + 1, upperOf + n, dbm_no_max_constant);
    // Everything read in the loop is read into locals first: the stores into
    // the constant arrays could otherwise alias it.
    const Triple* const triples = flat.data();
    const uint32_t* const start = flatStart.data();
    Location* const* const locations = state->locations();
    const uint32_t processes = state->processCount;
    for (uint32_t p = 0; p < processes; ++p) {
        const auto g = static_cast<uint32_t>(locations[p]->globalIndex);
        const Triple* const end = triples + start[g + 1];
        for (const Triple* t = triples + start[g]; t != end; ++t) {
            const Triple triple = *t;
            if (triple.clock >= n) continue;
            if (triple.lower > lowerOf[triple.clock]) lowerOf[triple.clock] = triple.lower;
            if (triple.upper > upperOf[triple.clock]) upperOf[triple.clock] = triple.upper;
        }
    }
    dbm_extrapolate_diagonal_lu(region::matrix(state->zone), n, lowerOf, upperOf);
    return next->put(item);
}
