#include "verifier/filters/local_lu_constants.h"

#include <algorithm>

#include "dbm/max_constants.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"

namespace {

constexpr uint32_t kNoProcess = 0xffffffff;

}  // namespace

void LocalLUConstants::build(const System& system, const std::vector<TripleList>& lists,
                             const TripleList& shared, uint32_t clocks) {
    processCount = static_cast<uint32_t>(system.processes.size());
    clockCount = clocks;
    sharedLower.assign(clockCount, dbm_no_max_constant);
    sharedUpper.assign(clockCount, dbm_no_max_constant);
    if (clockCount > 0) {
        sharedLower[0] = 0;
        sharedUpper[0] = 0;
    }
    // Without processes a state has no location to take the shared
    // constants from.
    if (processCount > 0) {
        for (const Triple& triple : shared) {
            if (triple.clock >= clockCount) continue;
            sharedLower[triple.clock] = std::max(sharedLower[triple.clock], triple.lower);
            sharedUpper[triple.clock] = std::max(sharedUpper[triple.clock], triple.upper);
        }
    }

    entries.clear();
    entryStart.assign(lists.size() + 1, 0);
    flags.assign(lists.size(), 0);
    // (clock, process) once for each clock a process names.
    std::vector<std::pair<uint32_t, uint32_t>> named;
    std::vector<uint32_t> lastNamer(clockCount, kNoProcess);
    for (uint32_t p = 0; p < processCount; ++p) {
        for (const Location* location : system.processes[p]->locations) {
            const auto g = static_cast<uint32_t>(location->globalIndex);
            const auto first = static_cast<uint32_t>(entries.size());
            auto entryFor = [&](uint32_t clock) -> Entry& {
                for (uint32_t k = first; k < entries.size(); ++k) {
                    if (entries[k].clock == clock) return entries[k];
                }
                entries.push_back({clock, dbm_no_max_constant, dbm_no_max_constant, dbm_infinity});
                if (lastNamer[clock] != p) {
                    lastNamer[clock] = p;
                    named.emplace_back(clock, p);
                }
                return entries.back();
            };
            for (const Triple& triple : lists[g]) {
                if (triple.clock >= clockCount) continue;
                if (triple.lower <= sharedLower[triple.clock] &&
                    triple.upper <= sharedUpper[triple.clock]) {
                    continue;
                }
                Entry& entry = entryFor(triple.clock);
                entry.lower = std::max(entry.lower, triple.lower);
                entry.upper = std::max(entry.upper, triple.upper);
            }
            if (location->hasInvariantBounds) {
                for (const auto& [clock, bound] : location->invariantBounds) {
                    if (clock == 0 || clock >= clockCount) continue;
                    Entry& entry = entryFor(clock);
                    entry.bound = dbm_bound_min(entry.bound, bound);
                }
            } else {
                flags[g] |= kOtherInvariant;
            }
            if (location->urgent || location->committed) flags[g] |= kUrgentOrCommitted;
            entryStart[g + 1] = static_cast<uint32_t>(entries.size()) - first;
        }
    }
    for (std::size_t g = 1; g < entryStart.size(); ++g) entryStart[g] += entryStart[g - 1];
    // The entries went in process by process; the table is by global index.
    std::vector<Entry> ordered(entries.size());
    std::vector<uint32_t> written(entryStart.begin(), entryStart.end() - 1);
    uint32_t k = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        for (const Location* location : system.processes[p]->locations) {
            const auto g = static_cast<uint32_t>(location->globalIndex);
            const uint32_t count = entryStart[g + 1] - entryStart[g];
            for (uint32_t e = 0; e < count; ++e) ordered[written[g]++] = entries[k++];
        }
    }
    entries = std::move(ordered);

    ownerStart.assign(clockCount + 1, 0);
    for (const auto& [clock, process] : named) ++ownerStart[clock + 1];
    for (uint32_t c = 1; c <= clockCount; ++c) ownerStart[c] += ownerStart[c - 1];
    owners.assign(named.size(), 0);
    std::vector<uint32_t> filled(ownerStart.begin(), ownerStart.end() - 1);
    for (const auto& [clock, process] : named) owners[filled[clock]++] = process;

    followed.assign(processCount, nullptr);
    dimension = 0;
    dirty.assign(clockCount, 0);
    dirtyClocks.clear();
    dirtyClocks.reserve(clockCount);
}

void LocalLUConstants::startOver(uint32_t n) {
    dimension = n;
    lowerOf.assign(n, dbm_no_max_constant);
    upperOf.assign(n, dbm_no_max_constant);
    boundOf.assign(n, dbm_infinity);
    const uint32_t known = std::min(n, clockCount);
    std::copy(sharedLower.begin(), sharedLower.begin() + known, lowerOf.begin());
    std::copy(sharedUpper.begin(), sharedUpper.begin() + known, upperOf.begin());
    std::fill(followed.begin(), followed.end(), nullptr);
    urgentOrCommitted = 0;
    otherInvariants = 0;
}

void LocalLUConstants::mark(uint32_t clock) {
    if (clock >= dimension || dirty[clock] != 0) return;
    dirty[clock] = 1;
    dirtyClocks.push_back(clock);
}

void LocalLUConstants::recompute(uint32_t clock) {
    int32_t lower = sharedLower[clock];
    int32_t upper = sharedUpper[clock];
    dbm_bound_t bound = dbm_infinity;
    const uint32_t* const end = owners.data() + ownerStart[clock + 1];
    for (const uint32_t* p = owners.data() + ownerStart[clock]; p != end; ++p) {
        const auto g = static_cast<uint32_t>(followed[*p]->globalIndex);
        const Entry* const last = entries.data() + entryStart[g + 1];
        for (const Entry* entry = entries.data() + entryStart[g]; entry != last; ++entry) {
            if (entry->clock != clock) continue;
            lower = std::max(lower, entry->lower);
            upper = std::max(upper, entry->upper);
            bound = dbm_bound_min(bound, entry->bound);
        }
    }
    lowerOf[clock] = lower;
    upperOf[clock] = upper;
    boundOf[clock] = bound;
}

void LocalLUConstants::follow(const SymbolicState& state) {
    const uint32_t n = region::dimension(state.zone);
    if (n != dimension) startOver(n);
    Location* const* const locations = state.locations();
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = locations[p];
        const Location* before = followed[p];
        if (location == before) continue;
        if (before != nullptr) {
            const auto g = static_cast<uint32_t>(before->globalIndex);
            urgentOrCommitted -= (flags[g] & kUrgentOrCommitted) != 0 ? 1 : 0;
            otherInvariants -= (flags[g] & kOtherInvariant) != 0 ? 1 : 0;
            for (uint32_t e = entryStart[g]; e < entryStart[g + 1]; ++e) mark(entries[e].clock);
        }
        const auto g = static_cast<uint32_t>(location->globalIndex);
        urgentOrCommitted += (flags[g] & kUrgentOrCommitted) != 0 ? 1 : 0;
        otherInvariants += (flags[g] & kOtherInvariant) != 0 ? 1 : 0;
        for (uint32_t e = entryStart[g]; e < entryStart[g + 1]; ++e) mark(entries[e].clock);
        followed[p] = location;
    }
    for (uint32_t clock : dirtyClocks) {
        recompute(clock);
        dirty[clock] = 0;
    }
    dirtyClocks.clear();
}
