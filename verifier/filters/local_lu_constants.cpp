/*
 * Keeps, for the locations of the state last followed, each clock's lower and upper constant and
 * invariant bound, and one sum of location flags. build turns the per-location lists into flat
 * tables and must run first; follow then finds the processes whose location changed and applies
 * only their entries. A clock named by a single process is simply overwritten from that process's
 * table, while a clock named by several is recomputed from all of them. A change of zone dimension
 * discards the followed locations, so everything is applied again.
 */
#include "verifier/filters/local_lu_constants.h"

#include <algorithm>
#include <cstring>

#include "dbm/max_constants.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"

namespace {

// Stands for "no process yet" in lastNamer; no process index reaches it.
constexpr uint32_t kNoProcess = 0xffffffff;

}  // namespace

void LocalLUConstants::build(const System& system, const std::vector<TripleList>& lists,
                             const TripleList& shared, uint32_t clocks) {
    processCount = static_cast<uint32_t>(system.processes.size());
    clockCount = clocks;
    sharedLower.assign(clockCount, dbm_no_max_constant);
    sharedUpper.assign(clockCount, dbm_no_max_constant);
    // Clock 0 is the reference clock, whose value is always zero, so its constants are 0.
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

    // Every location's entries, process by process, and (clock, process)
    // once for each clock a process names.
    std::vector<Entry> entries;
    // lists, entryCount and places are indexed by a location's globalIndex, so lists needs an
    // element for every location of the system.
    std::vector<uint32_t> entryCount(lists.size(), 0);
    places.assign(lists.size(), Place{});
    std::vector<std::pair<uint32_t, uint32_t>> named;
    std::vector<uint32_t> lastNamer(clockCount, kNoProcess);
    std::vector<uint32_t> namers(clockCount, 0);
    for (uint32_t p = 0; p < processCount; ++p) {
        for (const Location* location : system.processes[p]->locations) {
            const auto g = static_cast<uint32_t>(location->globalIndex);
            const auto first = static_cast<uint32_t>(entries.size());
            // Finds or adds the clock's entry among those of the current location, which begin at
            // first. The reference it returns holds only until the next push_back, so callers use
            // it at once.
            auto entryFor = [&](uint32_t clock) -> Entry& {
                for (uint32_t k = first; k < entries.size(); ++k) {
                    if (entries[k].clock == clock) return entries[k];
                }
                entries.push_back({clock, dbm_no_max_constant, dbm_no_max_constant, dbm_infinity});
                // Processes are visited in order, so comparing with the last namer is enough to
                // count each process once. A clock named in two locations of process 0 and one of
                // process 1 gets namers 2 and two pairs in named.
                if (lastNamer[clock] != p) {
                    lastNamer[clock] = p;
                    ++namers[clock];
                    named.emplace_back(clock, p);
                }
                return entries.back();
            };
            for (const Triple& triple : lists[g]) {
                if (triple.clock >= clockCount) continue;
                // A triple within the shared constants adds nothing, and dropping it keeps the
                // clock from counting as named by this process. With shared constants (10, 5), the
                // triple (8, 5) is dropped but (8, 7) is kept.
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
                // This flag and the urgent or committed one share a number, so follow keeps both
                // sums with one subtraction and one addition.
                places[g].counts |= kOtherInvariant;
            }
            if (location->urgent || location->committed) places[g].counts |= 1;
            entryCount[g] = static_cast<uint32_t>(entries.size()) - first;
        }
    }

    // The tables by global index: every location of a process gets the same
    // clocks that the process alone names, in the same order.
    soleEntries.clear();
    jointEntries.clear();
    std::vector<uint32_t> sole;
    // Walks entries in the order the first pass filled them, so the counts alone tell where each
    // location's entries begin.
    uint32_t k = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        sole.clear();
        for (const auto& [clock, process] : named) {
            if (process == p && namers[clock] == 1) sole.push_back(clock);
        }
        for (const Location* location : system.processes[p]->locations) {
            const auto g = static_cast<uint32_t>(location->globalIndex);
            const Entry* const first = entries.data() + k;
            const Entry* const last = first + entryCount[g];
            k += entryCount[g];
            Place& place = places[g];
            place.soleBegin = static_cast<uint32_t>(soleEntries.size());
            for (uint32_t clock : sole) {
                // Starting from the shared constants makes the row final, also for a location that
                // does not name the clock. If the shared lower constant is 4, location A gives 9
                // and B nothing, the rows hold 9 and 4, and moving from A to B just writes 4.
                Entry entry{clock, sharedLower[clock], sharedUpper[clock], dbm_infinity};
                for (const Entry* e = first; e != last; ++e) {
                    if (e->clock != clock) continue;
                    entry.lower = std::max(entry.lower, e->lower);
                    entry.upper = std::max(entry.upper, e->upper);
                    entry.bound = e->bound;
                }
                soleEntries.push_back(entry);
            }
            place.soleEnd = static_cast<uint32_t>(soleEntries.size());
            place.jointBegin = static_cast<uint32_t>(jointEntries.size());
            for (const Entry* e = first; e != last; ++e) {
                // Joint entries stay without the shared constants, which recompute adds.
                if (namers[e->clock] > 1) jointEntries.push_back(*e);
            }
            place.jointEnd = static_cast<uint32_t>(jointEntries.size());
        }
    }

    // Counts per clock become start offsets into owners. With four clocks, two owners of clock 1
    // and three of clock 3, ownerStart is 0, 0, 2, 2, 5: clock 1 has places 0 to 1 and clock 3
    // places 2 to 4.
    ownerStart.assign(clockCount + 1, 0);
    for (const auto& [clock, process] : named) {
        if (namers[clock] > 1) ++ownerStart[clock + 1];
    }
    for (uint32_t c = 1; c <= clockCount; ++c) ownerStart[c] += ownerStart[c - 1];
    owners.assign(ownerStart.back(), 0);
    // The next free place of each clock; a copy, since ownerStart must keep the offsets.
    std::vector<uint32_t> filled(ownerStart.begin(), ownerStart.end() - 1);
    for (const auto& [clock, process] : named) {
        if (namers[clock] > 1) owners[filled[clock]++] = process;
    }

    // Null locations differ from any real one, and dimension 0 makes the first follow of a zone
    // with clocks start over.
    followed.assign(processCount, nullptr);
    dimension = 0;
    moved.assign(processCount, 0);
    dirty.assign(clockCount, 0);
    dirtyClocks.assign(clockCount, 0);
}

void LocalLUConstants::startOver(uint32_t n) {
    // The tables may name any clock below clockCount, so the arrays cover all of them even for a
    // smaller zone. With clockCount 5 and n 7, clocks 5 and 6 keep no constant and an infinite
    // bound.
    const uint32_t room = std::max(n, clockCount);
    // The room comes first: when it cannot be had, the arrays and what they
    // follow stay as they were.
    lowerOf.reserve(room);
    upperOf.reserve(room);
    boundOf.reserve(room);
    dimension = n;
    lowerOf.assign(room, dbm_no_max_constant);
    upperOf.assign(room, dbm_no_max_constant);
    boundOf.assign(room, dbm_infinity);
    std::copy(sharedLower.begin(), sharedLower.end(), lowerOf.begin());
    std::copy(sharedUpper.begin(), sharedUpper.end(), upperOf.begin());
    // Every process now counts as moved, and counts restarts at 0 because there is no earlier
    // location to subtract.
    std::fill(followed.begin(), followed.end(), nullptr);
    counts = 0;
}

// Rebuilds a joint clock from scratch, since a maximum cannot be undone when one contributor
// leaves: with lower constants 7 and 5 from two owners, the loss of the 7 must give 5. Every
// owner's followed location must already be set.
void LocalLUConstants::recompute(uint32_t clock) {
    int32_t lower = sharedLower[clock];
    int32_t upper = sharedUpper[clock];
    dbm_bound_t bound = dbm_infinity;
    const uint32_t* const end = owners.data() + ownerStart[clock + 1];
    for (const uint32_t* p = owners.data() + ownerStart[clock]; p != end; ++p) {
        const Place& place = places[static_cast<uint32_t>(followed[*p]->globalIndex)];
        const Entry* const last = jointEntries.data() + place.jointEnd;
        for (const Entry* entry = jointEntries.data() + place.jointBegin; entry != last; ++entry) {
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
    // Successors differ from the state before in a process or two: the
    // locations are compared four at a time, and the processes that moved
    // are dealt with after.
    Location* const* const locations = state.locations();
    const Location** const mine = followed.data();
    const std::size_t count = processCount;
    uint32_t* const movers = moved.data();
    uint32_t moves = 0;
    // Two location pointers to a vector register (portable vector extension).
    typedef uint64_t PointerPair __attribute__((vector_size(16)));
    // memcpy loads the pointers without asking for vector alignment.
    auto pair = [](const Location* const* at) {
        PointerPair v;
        std::memcpy(&v, at, sizeof v);
        return v;
    };
    std::size_t p = 0;
    for (; p + 4 <= count; p += 4) {
        // A lane is zero exactly when the two pointers are equal.
        const PointerPair low = pair(locations + p) ^ pair(mine + p);
        const PointerPair high = pair(locations + p + 2) ^ pair(mine + p + 2);
        const PointerPair either = low | high;
        if ((either[0] | either[1]) == 0) continue;
        // Each process is written down and counted when it moved.
        movers[moves] = static_cast<uint32_t>(p);
        // The index is written without a branch and stays only if moves advances; otherwise the
        // next write replaces it. If only process 6 of 4 to 7 moved and moves was 0, movers[0]
        // takes 4, 5, then 6, and the 7 in movers[1] is not counted. As moves never exceeds the
        // process index, the writes stay inside moved.
        moves += low[0] != 0 ? 1 : 0;
        movers[moves] = static_cast<uint32_t>(p + 1);
        moves += low[1] != 0 ? 1 : 0;
        movers[moves] = static_cast<uint32_t>(p + 2);
        moves += high[0] != 0 ? 1 : 0;
        movers[moves] = static_cast<uint32_t>(p + 3);
        moves += high[1] != 0 ? 1 : 0;
    }
    for (; p < count; ++p) {
        movers[moves] = static_cast<uint32_t>(p);
        moves += locations[p] != mine[p] ? 1 : 0;
    }
    if (moves == 0) return;

    const Place* const place = places.data();
    const Entry* const sole = soleEntries.data();
    int32_t* const lowers = lowerOf.data();
    int32_t* const uppers = upperOf.data();
    dbm_bound_t* const bounds = boundOf.data();
    // Without joint clocks no marking or recomputing is needed.
    const bool joint = !jointEntries.empty();
    uint64_t counted = counts;
    uint32_t dirtyCount = 0;
    // Collects each joint clock once, however many movers name it, so dirtyClocks needs no more
    // than clockCount places.
    auto mark = [&](const Place& at) {
        for (uint32_t e = at.jointBegin; e != at.jointEnd; ++e) {
            const uint32_t clock = jointEntries[e].clock;
            if (dirty[clock] != 0) continue;
            dirty[clock] = 1;
            dirtyClocks[dirtyCount++] = clock;
        }
    };
    for (uint32_t m = 0; m < moves; ++m) {
        const uint32_t process = movers[m];
        const Location* const location = locations[process];
        // Null only before the process has been followed. The old location's joint clocks are
        // marked too, because leaving it can lower a constant or lift a bound.
        if (const Location* before = mine[process]) {
            const Place& from = place[static_cast<uint32_t>(before->globalIndex)];
            counted -= from.counts;
            if (joint) mark(from);
        }
        mine[process] = location;
        const Place& to = place[static_cast<uint32_t>(location->globalIndex)];
        counted += to.counts;
        // Every location of a process lists the same sole clocks, so these writes leave nothing
        // behind from the old location.
        for (const Entry *e = sole + to.soleBegin, *end = sole + to.soleEnd; e != end; ++e) {
            const Entry entry = *e;
            lowers[entry.clock] = entry.lower;
            uppers[entry.clock] = entry.upper;
            bounds[entry.clock] = entry.bound;
        }
        if (joint) mark(to);
    }
    counts = counted;
    // Waits until all movers are recorded, since recompute reads the locations of every owner,
    // including those that moved later in the list. Clearing the marks leaves dirty all zero for
    // the next call.
    for (uint32_t k = 0; k < dirtyCount; ++k) {
        const uint32_t clock = dirtyClocks[k];
        recompute(clock);
        dirty[clock] = 0;
    }
}

// A quick test for a state whose locations are probably the ones already followed: it stops at the
// first group of four that differs and leaves finding the movers to follow.
void LocalLUConstants::followAgain(const SymbolicState& state) {
    Location* const* const locations = state.locations();
    const Location* const* const mine = followed.data();
    const std::size_t count = processCount;
    bool same = region::dimension(state.zone) == dimension;
    std::size_t p = 0;
    for (; same && p + 4 <= count; p += 4) {
        same = std::memcmp(locations + p, mine + p, 4 * sizeof(Location*)) == 0;
    }
    for (; same && p < count; ++p) same = locations[p] == mine[p];
    if (!same) follow(state);
}
