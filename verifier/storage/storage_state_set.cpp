#include "verifier/storage/storage_state_set.h"

#include <algorithm>

#include "base/hash.h"
#include "dbm/relation.h"
#include "dbm/simulation.h"
#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/pool_words.h"
#include "verifier/storage/word_copy.h"

using storage::DiscreteGroup;
using storage::GroupMember;
using storage::KeyForm;
using storage::ZoneKeys;

// The hash word of the header is the key of the discrete part, by which the
// table chains it (for a group member too); the store flag is a flag.
struct StorageStateSet::Entry : StateSetEntry {
    // The entry's place in the order of the original table.
    uint32_t position;
    storage::DiscreteHandle locations;
    storage::DiscreteHandle variables;
    storage::DiscreteHandle metaVariables;
    // The stored zone, or (kMatrix) the closed matrix itself.
    storage::ZoneHandle zone;
    int32_t traceId;
    // 0 while states have no costs.
    int32_t cost;

    // The zone is a closed matrix of the set's dimension, not yet stored.
    static constexpr uint32_t kMatrix = 32;
    // The entry is in the set as a member of its part's group.
    static constexpr uint32_t kMember = 128;
};

namespace {

using Entry = StorageStateSet::Entry;

constexpr uint32_t kEntryWords = storage::wordsOf<StorageStateSet::Entry>();
constexpr uint32_t kCacheLine = 64;

// Starts every line of [begin, begin + bytes) on its way to the cache.
void prefetchBytes(const void* begin, uint32_t bytes) {
    const auto* at = static_cast<const char*>(begin);
    for (uint32_t offset = 0; offset < bytes; offset += kCacheLine) __builtin_prefetch(at + offset);
}
static_assert(kEntryWords % 2 == 0);
static_assert((DiscreteGroup::kGroup & (Entry::kMatrix | Entry::kMember)) == 0);

Entry* entryOf(StateSetEntry* entry) {
    return static_cast<Entry*>(entry);
}

bool isGroup(const StateSetEntry* node) {
    return node->has(DiscreteGroup::kGroup);
}

// The entries of the set in chain order, for enumeration: taken at once, as
// nothing changes the set while its stored states are replayed.
class ListEnumerator : public Enumerator<StateKey> {
  public:
    explicit ListEnumerator(std::vector<StateKey> keys) : keys(std::move(keys)) {}
    bool next(StateKey& out) override {
        if (position == keys.size()) return false;
        out = keys[position++];
        return true;
    }

  private:
    std::vector<StateKey> keys;
    std::size_t position = 0;
};

}  // namespace

StorageStateSet::StorageStateSet()
    : variableCount(VariableInfo::ordinary().size()),
      metaCount(VariableInfo::meta().size()),
      clockCount(ClockInfo::size()),
      fineKeys(clockCount >= kFineKeyClocks || fineKeysEverywhere),
      held(memory, clockCount, heldMatrixBudget(clockCount)),
      scratch(static_cast<size_t>(clockCount) * clockCount),
      floor(static_cast<size_t>(clockCount) * clockCount),
      storedRow(clockCount) {
    lazyBounds.owner = this;
    lazyBounds.bring = [](dbm_lazy_lu_t* constants) {
        static_cast<LazyBounds*>(constants)->owner->followBounds();
    };
    // Every add walks a chain, and each node of another part on it is
    // most often a miss to memory: one node per bucket at most halves them
    // for a few bytes per entry.
    table.setLoad(1);
}

uint64_t StorageStateSet::heldMatrixBudget(uint32_t clocks) {
    const uint64_t matrixBytes = uint64_t{clocks} * clocks * sizeof(dbm_bound_t);
    return std::min(kHeldMatrixBudget, kHeldMatrices * matrixBytes);
}

// Everything an entry holds is in the pools and stores that go with the
// set, the member blocks of large groups included (the pools' owner owns
// them too), so nothing is freed one by one.
StorageStateSet::~StorageStateSet() = default;

void StorageStateSet::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
        processCount = static_cast<uint32_t>(system->processes.size());
    } else if (key == pipeline::KEY_LU_SIMULATION) {
        // Group keys follow the relation the entries were compared by.
        // The extrapolation has just followed the states that come to be
        // added, so following them again with its own bounds costs little.
        if (liveEntries() == 0) {
            simulation = static_cast<LocationLUBounds*>(const_cast<void*>(value));
            trial =
                simulation != nullptr && simulation->optional() ? Trial::kRunning : Trial::kNone;
            trialDecisions = 0;
            simulationGains = 0;
        }
    } else if (key == pipeline::KEY_DEPTH_COSTS && value != nullptr) {
        if (liveEntries() == 0) depthCosts = *static_cast<const bool*>(value);
    } else if (key == pipeline::KEY_REDUCE && value != nullptr) {
        const bool reduced = *static_cast<const bool*>(value);
        // Entries hold handles into the stores, so the stores change only
        // while none exists; the memory of the old ones is all free then.
        if (reduced != reduce && liveEntries() == 0) {
            const bool created = discrete != nullptr || zones != nullptr;
            zones.reset();
            discrete.reset();
            memory.reset();
            reduce = reduced;
            if (created) createStores();
        }
    }
    AbstractStateSet::setProperty(key, value);
}

void StorageStateSet::createStores() {
    if (!discrete) discrete.reset(storage::DiscreteStorage::create(&memory, false, reduce ? 1 : 0));
    if (!zones) zones.reset(storage::ZoneStorage::create(&memory, false, reduce ? 4 : 2));
}

void StorageStateSet::initialise() {
    createStores();
}

uint32_t StorageStateSet::hashState(const SymbolicState& state) {
    // Each process's location number, not its index in the whole table:
    // small numbers keep most location vectors inside their handle, so a
    // lookup compares them without reading a stored block.
    // (The count is read once: a word written might be it, as far as the
    // compiler knows.)
    const uint32_t count = state.processCount;
    uint32_t* words = locationWords(count);
    Location* const* at = state.locations();
    for (uint32_t p = 0; p < count; ++p) words[p] = static_cast<uint32_t>(at[p]->number);
    const uint32_t locations = base_quick_hash_words(words, count);
    return locations ^ (base_quick_hash_words(state.getVariables(), variableCount) * 0x9e3779b1u);
}

void StorageStateSet::findPart(const SymbolicState& state, uint32_t h, Part& part) {
    part.group = nullptr;
    part.found = false;
    part.link = nullptr;
    part.candidates.clear();
    const uint32_t* locations = locationWords(processCount);
    const int32_t* variables = state.getVariables();
    // The nodes of a part follow one another in their chain (linkEntry puts
    // a new one before the first): the first other node after them ends the
    // walk, which spares reading the rest of the chain.
    for (HashTable::Node** link = table.chainLink(h); *link != nullptr; link = &(*link)->next) {
        auto* stored = static_cast<StateSetEntry*>(*link);
        if (stored->hash != h) {
            if (part.found) break;
            continue;
        }
        storage::DiscreteHandle locationHandle;
        storage::DiscreteHandle variableHandle;
        if (isGroup(stored)) {
            locationHandle = static_cast<DiscreteGroup*>(stored)->locations();
            variableHandle = static_cast<DiscreteGroup*>(stored)->variables();
        } else {
            locationHandle = entryOf(stored)->locations;
            variableHandle = entryOf(stored)->variables;
        }
        // Equal vectors have equal handles: once the part's are known, the
        // rest of the chain is told apart by them.
        if (part.found) {
            if (locationHandle != part.locations || variableHandle != part.variables) break;
        } else {
            if (!discrete->equalsUnsigned(locations, processCount, locationHandle) ||
                !discrete->equalsSigned(variables, variableCount, variableHandle)) {
                continue;
            }
            part.found = true;
            part.link = link;
            part.locations = locationHandle;
            part.variables = variableHandle;
        }
        if (isGroup(stored)) {
            // A group holds every entry of its part.
            part.group = static_cast<DiscreteGroup*>(stored);
            part.candidates.clear();
            return;
        }
        part.candidates.push_back({stored});
    }
}

DiscreteGroup* StorageStateSet::groupOf(const StateSetEntry* entry) {
    const auto* member = static_cast<const Entry*>(entry);
    for (HashTable::Node* node = table.chain(entry->hash);; node = node->next) {
        auto* stored = static_cast<StateSetEntry*>(node);
        if (!isGroup(stored) || stored->hash != entry->hash) continue;
        auto* group = static_cast<DiscreteGroup*>(stored);
        if (group->locations() == member->locations && group->variables() == member->variables) {
            return group;
        }
    }
}

ZoneKeys StorageStateSet::zoneKeys(const dbm_bound_t* bounds, DiscreteGroup& group, bool founding) {
    switch (group.keyForm()) {
        case KeyForm::kSimulation: {
            followBounds();
            const dbm_simulation_keys_t keys =
                dbm_simulation_keys(bounds, clockCount, simulation->lower(), simulation->upper());
            if (founding) group.setBase(keys);
            return group.keysOf(keys);
        }
        case KeyForm::kFineSimulation: {
            followBounds();
            const dbm_simulation_fine_keys_t keys = dbm_simulation_fine_keys(
                bounds, clockCount, simulation->lower(), simulation->upper());
            if (founding) group.setBase(keys);
            return group.keysOf(keys);
        }
        default:
            return group.keysOf(dbm_inclusion_keys(bounds, clockCount));
    }
}

uint32_t StorageStateSet::zoneHashOf(const Entry& entry) const {
    if (entry.has(Entry::kMatrix)) {
        return held.hashOf(reinterpret_cast<const dbm_bound_t*>(entry.zone));
    }
    if (entry.zone == nullptr) {
        // The zone of no clocks, which the store never holds.
        const dbm_bound_t only = dbm_le_zero;
        return base_quick_hash_long(&only, 1);
    }
    return zones->hashOf(entry.zone);
}

// No key of a exceeds that of b, in the set's simulation keys.
[[gnu::always_inline]] inline bool StorageStateSet::storedKeysAtMost(const ZoneKeys& a,
                                                                     const ZoneKeys& b) const {
    return fineKeys ? storage::keysAtMost<KeyForm::kFineSimulation>(a, b)
                    : storage::keysAtMost<KeyForm::kSimulation>(a, b);
}

uint32_t StorageStateSet::zoneRelation(const Entry& entry, const dbm_bound_t* bounds,
                                       const ZoneKeys* storedKeys) {
    ++comparisons;
    if (simulating()) {
        if (trial != Trial::kNone) [[unlikely]] {
            return optionalRelation(entry, bounds, storedKeys);
        }
        return simulationRelation(entry, bounds, storedKeys);
    }
    if (entry.has(Entry::kMatrix)) {
        return dbm_relation(bounds, reinterpret_cast<const dbm_bound_t*>(entry.zone), clockCount);
    }
    // Without costs, a zone inside an entry's is covered whether or not the
    // two are equal.
    if (!costs) return zones->inclusion(bounds, clockCount, entry.zone);
    return zones->relation(bounds, clockCount, entry.zone);
}

void StorageStateSet::followBounds() {
    if (boundsState == nullptr) return;
    // The extrapolation has most often just followed the same state.
    simulation->followAgain(*boundsState);
    lazyBounds.lower = simulation->lower();
    lazyBounds.upper = simulation->upper();
    boundsState = nullptr;
}

void StorageStateSet::startFollowing(const SymbolicState* state) {
    boundsState = state;
    lazyBounds.lower = nullptr;
}

[[gnu::always_inline]] inline bool StorageStateSet::simulatesState(const dbm_bound_t* matrix,
                                                                   const dbm_bound_t* bounds) {
    if (stateCompares <= 5) return dbm_is_simulated_lazy(bounds, matrix, clockCount, &lazyBounds);
    if (stateCompares == 6) {
        ++stateCompares;
        followBounds();
        dbm_simulation_floor(bounds, clockCount, lazyBounds.lower, lazyBounds.upper, floor.data());
    }
    return dbm_reaches_floor(matrix, floor.data(), clockCount, &floorHint);
}

// The bounds follow the state's locations, which are the entry's.
[[gnu::always_inline]] inline bool StorageStateSet::simulatedByState(const dbm_bound_t* matrix,
                                                                     const dbm_bound_t* bounds) {
    return dbm_is_simulated_lazy(matrix, bounds, clockCount, &lazyBounds);
}

[[gnu::always_inline]] inline uint32_t StorageStateSet::compareMatrix(const dbm_bound_t* matrix,
                                                                      const dbm_bound_t* bounds,
                                                                      bool maybeAround) {
    // Most adds compare a zone or two in whole, where a zone that holds the
    // other needs no bounds; the state's floor, which costs several
    // comparisons, is worked out for an add that compares many.
    ++stateCompares;
    if (simulatesState(matrix, bounds)) return dbm_relation_subset;
    if (!maybeAround) return dbm_relation_different;
    return simulatedByState(matrix, bounds) ? dbm_relation_superset : dbm_relation_different;
}

[[gnu::always_inline]] inline uint32_t StorageStateSet::simulationRelation(
    const Entry& entry, const dbm_bound_t* bounds, const ZoneKeys* storedKeys) {
    // Whether the stored zone may be simulated by the state's: the keys of
    // a group's member tell when it cannot.
    const bool maybeAround = storedKeys == nullptr || storedKeysAtMost(*storedKeys, placement.keys);
    // Nor may the state's zone be simulated by the stored one where the
    // keys tell so.
    if (storedKeys != nullptr && !storedKeysAtMost(placement.keys, *storedKeys)) {
        return maybeAround ? simulatedByRelation(entry, bounds) : dbm_relation_different;
    }
    if (entry.has(Entry::kMatrix)) {
        return compareMatrix(reinterpret_cast<const dbm_bound_t*>(entry.zone), bounds, maybeAround);
    }
    // A closed form at hand answers at once; else the stored form alone
    // often shows the state's zone inside the stored one, or a stored
    // constraint that is a witness against it.
    if (const dbm_bound_t* matrix = zones->closedAtHand(entry.zone, clockCount)) {
        return compareMatrix(matrix, bounds, maybeAround);
    }
    const uint32_t shown = zones->simulation(bounds, clockCount, &lazyBounds, entry.zone);
    if (shown == dbm_relation_subset) return dbm_relation_subset;
    if (shown == dbm_relation_different) {
        return maybeAround ? storedSimulatedBy(entry, bounds) : dbm_relation_different;
    }
    return compareMatrix(zones->closed(entry.zone, clockCount, scratch.data()), bounds, maybeAround);
}

uint32_t StorageStateSet::inclusionRelation(const Entry& entry, const dbm_bound_t* bounds,
                                            const ZoneKeys* storedKeys) {
    const bool maybeAround = storedKeys == nullptr || storedKeysAtMost(*storedKeys, placement.keys);
    const bool maybeInside = storedKeys == nullptr || storedKeysAtMost(placement.keys, *storedKeys);
    if (!maybeInside && !maybeAround) return dbm_relation_different;
    const dbm_bound_t* matrix = entry.has(Entry::kMatrix)
                                    ? reinterpret_cast<const dbm_bound_t*>(entry.zone)
                                    : zones->closedAtHand(entry.zone, clockCount);
    uint32_t relation;
    if (matrix == nullptr) {
        relation = zones->inclusion(bounds, clockCount, entry.zone);
    } else if (!maybeAround) {
        relation = dbm_is_subset(bounds, matrix, clockCount) ? dbm_relation_subset
                                                             : dbm_relation_different;
    } else if (!maybeInside) {
        relation = dbm_is_subset(matrix, bounds, clockCount) ? dbm_relation_superset
                                                             : dbm_relation_different;
    } else {
        relation = dbm_relation(bounds, matrix, clockCount);
    }
    // Without costs, equal zones cover as a zone inside does.
    return relation == dbm_relation_equal ? dbm_relation_subset : relation;
}

uint32_t StorageStateSet::optionalRelation(const Entry& entry, const dbm_bound_t* bounds,
                                           const ZoneKeys* storedKeys) {
    if (trial == Trial::kInclusion) {
        if (--inclusionLeft == 0) {
            trial = Trial::kRunning;
            trialDecisions = 0;
            simulationGains = 0;
        }
        return inclusionRelation(entry, bounds, storedKeys);
    }
    const uint32_t relation = simulationRelation(entry, bounds, storedKeys);
    if (relation == dbm_relation_subset || relation == dbm_relation_superset) {
        judgeSimulation(entry, bounds, relation);
    }
    return relation;
}

void StorageStateSet::judgeSimulation(const Entry& entry, const dbm_bound_t* bounds,
                                      uint32_t relation) {
    // A zone inside the stored one is mostly told by the stored form alone;
    // simulation tells superset only for zones that differ.
    uint32_t byInclusion;
    if (entry.has(Entry::kMatrix)) {
        byInclusion =
            dbm_relation(bounds, reinterpret_cast<const dbm_bound_t*>(entry.zone), clockCount);
    } else if (relation == dbm_relation_subset) {
        byInclusion = zones->inclusion(bounds, clockCount, entry.zone);
    } else {
        byInclusion = zones->relation(bounds, clockCount, entry.zone);
    }
    ++trialDecisions;
    // Decided as soon as simulation has shown itself worth keeping.
    if ((byInclusion & relation) == 0 && ++simulationGains * kWorthSimulating >= kTrialDecisions) {
        trial = Trial::kNone;
        return;
    }
    if (trialDecisions < kTrialDecisions) return;
    trial = Trial::kInclusion;
    inclusionLeft = kInclusionSpell;
}

uint32_t StorageStateSet::simulatedByRelation(const Entry& entry, const dbm_bound_t* bounds) {
    const dbm_bound_t* matrix = entry.has(Entry::kMatrix)
                                    ? reinterpret_cast<const dbm_bound_t*>(entry.zone)
                                    : zones->closedAtHand(entry.zone, clockCount);
    if (matrix == nullptr) return storedSimulatedBy(entry, bounds);
    return simulatedByState(matrix, bounds) ? dbm_relation_superset : dbm_relation_different;
}

uint32_t StorageStateSet::storedSimulatedBy(const Entry& entry, const dbm_bound_t* bounds) {
    // A zone of many clocks is shown by its stored form alone where it can:
    // decoding costs a closure. One of a few clocks is decoded at once: its
    // closure costs less than reading the stored form for row 0 of it, and
    // the store keeps the zones it decoded last at hand for the comparisons
    // that follow, where a part's few zones meet state after state.
    if (clockCount > kDecodedAroundClocks &&
        zones->simulatedBy(bounds, clockCount, &lazyBounds, entry.zone, storedRow.data()) ==
            dbm_relation_different) {
        return dbm_relation_different;
    }
    const dbm_bound_t* matrix = zones->closed(entry.zone, clockCount, scratch.data());
    return simulatedByState(matrix, bounds) ? dbm_relation_superset : dbm_relation_different;
}

bool StorageStateSet::simulatesEntry(const Entry& entry, const dbm_bound_t* bounds,
                                     const ZoneKeys* storedKeys) {
    if (storedKeys != nullptr && !storedKeysAtMost(*storedKeys, placement.keys)) {
        return false;
    }
    return simulatedByRelation(entry, bounds) == dbm_relation_superset;
}

uint32_t StorageStateSet::compareForAdd(StateSetEntry* entry, SymbolicState* state) {
    const Entry& stored = *entryOf(entry);
    const dbm_bound_t* bounds = region::matrix(state->zone);
    uint32_t relation = zoneRelation(stored, bounds);
    if (relation == dbm_relation_subset && costs && simulating() &&
        stored.cost > state->getCost() && simulatesEntry(stored, bounds, nullptr)) {
        relation = dbm_relation_equal;
    }
    return compareZoneAndCost(entry, relation, stored.cost, *state);
}

bool StorageStateSet::isCovered(StateSetEntry* entry, SymbolicState* state) {
    const uint32_t relation = zoneRelation(*entryOf(entry), region::matrix(state->zone));
    return coversZoneAndCost(relation, entryOf(entry)->cost, *state);
}

template <typename Decide>
[[gnu::always_inline]] inline void StorageStateSet::anyCandidate(Part& part, Decide&& decide) {
    if (part.group != nullptr) {
        part.group->anyCandidate(placement.keys, decide);
        return;
    }
    // Outside a group the keys are unknown, and nothing reads them.
    GroupMember member;
    for (const Candidate& candidate : part.candidates) {
        member.entry = candidate.entry;
        if (decide(member)) return;
    }
}

uint32_t StorageStateSet::place(SymbolicState* state, uint32_t h, StateSetEntry*& decisive) {
    Placement& p = placement;
    p.stage = Placement::kNone;
    p.hash = h;
    dropNewGroup();
    findPart(*state, h, p.part);
    startFollowing(state);
    stateCompares = 0;
    const uint32_t answer = placeInPart(state, decisive);
    if (answer == 2) p.stage = Placement::kPlaced;
    return answer;
}

// Each of these has one caller, on the path of every add.
[[gnu::always_inline]] inline uint32_t StorageStateSet::placeInPart(SymbolicState* state,
                                                                    StateSetEntry*& decisive) {
    ++offers;
    Placement& p = placement;
    Part& part = p.part;
    const dbm_bound_t* bounds = region::matrix(state->zone);
    if (!part.found) return 2;
    if (part.group != nullptr) {
        p.zoneHash = base_quick_hash_long(bounds, clockCount * clockCount);
        if (!marking()) {
            // Most states that reach a part with many zones equal one of them.
            // With costs, one that covers the state at no higher cost answers
            // alone: no entry covers another, so none is replaced then.
            const int32_t cost = costs ? state->getCost() : 0;
            const storage::GroupEntry* equal =
                part.group->findHash(p.zoneHash, [&](const storage::GroupEntry& member) {
                    const Entry& stored = *entryOf(member.entry);
                    if (costs && stored.cost > cost) return false;
                    // Simulation needs the bounds; equal matrices need nothing.
                    if (simulating() && stored.has(Entry::kMatrix) &&
                        std::equal(bounds, bounds + clockCount * clockCount,
                                   reinterpret_cast<const dbm_bound_t*>(stored.zone))) {
                        ++comparisons;
                        return true;
                    }
                    const uint32_t relation = zoneRelation(stored, bounds);
                    return relation == dbm_relation_equal || relation == dbm_relation_subset;
                });
            if (equal != nullptr) {
                decisive = equal->entry;
                return 1;
            }
        }
        p.keys = zoneKeys(bounds, *part.group);
    }
    if (marking()) return placeInChainOrder(state, decisive);
    if (costs) return placeByCost(state, decisive);
    // Without costs the zones of a part are pairwise incomparable: a state
    // that some entry covers contains none, and every answer is the same in
    // any order except which replaced entry passes its key on.
    uint32_t answer = 2;
    p.replaced.clear();
    // Inlined in each form's walk, as the visits of every covering test.
    auto decide = [&](const GroupMember& member) __attribute__((always_inline)) {
        const uint32_t relation = zoneRelation(*entryOf(member.entry), bounds,
                                               part.group != nullptr ? &member.keys : nullptr);
        if (relation == dbm_relation_superset) {
            p.replaced.push_back(member.entry);
        } else if (relation != dbm_relation_different) {
            answer = 1;
            decisive = member.entry;
            return true;
        }
        return false;
    };
    anyCandidate(part, decide);
    if (answer == 1 && !p.replaced.empty()) return placeInChainOrder(state, decisive);
    if (answer == 2) {
        if (p.replaced.size() > 1) sortByChain(p.replaced);
        for (StateSetEntry* entry : p.replaced) removeCovered(entry);
    }
    return answer;
}

uint32_t StorageStateSet::placeByCost(SymbolicState* state, StateSetEntry*& decisive) {
    // No entry covers another (its zone inside the other's at no lower
    // cost): each add that stores its state takes out every entry the
    // state covers. So a state that some entry covers covers none, and the
    // answer is the same in any order but for which replaced entry passes
    // its key on: the candidates are taken in the order the keys find
    // them, and the replaced ones put in chain order after.
    Placement& p = placement;
    Part& part = p.part;
    const dbm_bound_t* bounds = region::matrix(state->zone);
    const int32_t cost = state->getCost();
    uint32_t answer = 2;
    p.replaced.clear();
    p.outdone.clear();
    auto decide = [&](const GroupMember& member) {
        const Entry& stored = *entryOf(member.entry);
        const ZoneKeys* keys = part.group != nullptr ? &member.keys : nullptr;
        switch (zoneRelation(stored, bounds, keys)) {
            case dbm_relation_subset:
                if (stored.cost <= cost) break;
                // Covering by simulation tells subset for zones that
                // simulate each other too.
                if (simulating() && simulatesEntry(stored, bounds, keys)) {
                    p.replaced.push_back(member.entry);
                }
                return false;
            case dbm_relation_equal:
                if (stored.cost > cost) {
                    p.replaced.push_back(member.entry);
                    return false;
                }
                break;
            case dbm_relation_superset:
                if (stored.cost >= cost) {
                    p.replaced.push_back(member.entry);
                } else if (depthCosts && !stored.has(StateSetEntry::kLocked)) {
                    // Cheaper, but no state to come costs less than this
                    // one, which covers whatever that entry would. One
                    // still waiting is kept: it goes on at its own cost.
                    p.outdone.push_back(member.entry);
                }
                return false;
            default:
                return false;
        }
        answer = 1;
        decisive = member.entry;
        return true;
    };
    anyCandidate(part, decide);
    if (answer == 1) {
        // Not so unless an entry covers another.
        if (!p.replaced.empty()) return placeInChainOrder(state, decisive);
        return 1;
    }
    if (p.replaced.size() > 1) sortByChain(p.replaced);
    for (StateSetEntry* entry : p.replaced) removeCovered(entry);
    for (StateSetEntry* entry : p.outdone) removeOutdone(entry);
    return 2;
}

uint32_t StorageStateSet::placeInChainOrder(SymbolicState* state, StateSetEntry*& decisive) {
    Part& part = placement.part;
    if (part.group != nullptr) {
        part.candidates.clear();
        part.group->anyCandidate(placement.keys, [&part](const GroupMember& member) {
            part.candidates.push_back({member.entry});
            return false;
        });
    }
    sortByChain(part.candidates);
    for (const Candidate& candidate : part.candidates) {
        const uint32_t answer = compareForAdd(candidate.entry, state);
        if (answer != 2) {
            decisive = candidate.entry;
            return answer;
        }
    }
    return 2;
}

void StorageStateSet::sortByChain(std::vector<StateSetEntry*>& entries) const {
    std::sort(entries.begin(), entries.end(),
              [this](const StateSetEntry* a, const StateSetEntry* b) {
                  return order.before(static_cast<const Entry*>(a)->position,
                                      static_cast<const Entry*>(b)->position);
              });
}

void StorageStateSet::sortByChain(std::vector<Candidate>& candidates) const {
    std::sort(candidates.begin(), candidates.end(), [this](const Candidate& a, const Candidate& b) {
        return order.before(static_cast<const Entry*>(a.entry)->position,
                            static_cast<const Entry*>(b.entry)->position);
    });
}

bool StorageStateSet::contains(SymbolicState* state) {
    findPart(*state, hashState(*state), lookup);
    if (!lookup.found) return false;
    startFollowing(state);
    stateCompares = 0;
    if (lookup.group == nullptr) {
        for (const Candidate& candidate : lookup.candidates) {
            if (isCovered(candidate.entry, state)) return true;
        }
        return false;
    }
    const dbm_bound_t* bounds = region::matrix(state->zone);
    auto covers = [&](const auto& member) { return isCovered(member.entry, state); };
    if (lookup.group->findHash(base_quick_hash_long(bounds, clockCount * clockCount), covers) !=
        nullptr) {
        return true;
    }
    return lookup.group->anyCandidate(zoneKeys(bounds, *lookup.group), covers);
}

StateSetEntry* StorageStateSet::pack(SymbolicState* state) {
    if (placement.stage != Placement::kPlaced) throw Bug("A state was packed without its place");
    if (liveEntries() == 0) costs = SymbolicState::getCostFunction() != nullptr;
    const int32_t cost = state->getCost();
    if (!costs && cost != 0) throw Bug("States got costs while the state set held some");
    Part& part = placement.part;
    // Whatever linking the entry needs is allocated here, before the add
    // takes the entries it replaces out: a failure leaves the set whole.
    if (order.renumberingDue()) renumber();
    if (part.group != nullptr) part.group->makeRoom(memory, regrouping);
    if (formsGroup(part)) {
        placement.replaced.reserve(part.candidates.size());
        placement.newGroup = DiscreteGroup::create(memory, placement.hash, part.locations,
                                                   part.variables, groupKeyForm());
    }
    auto* entry = reinterpret_cast<Entry*>(storage::allocateEven(memory, kEntryWords));
    try {
        fill(*entry, state);
    } catch (...) {
        storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), kEntryWords);
        throw;
    }
    entry->cost = costs ? cost : 0;
    placement.stage = Placement::kPacked;
    return entry;
}

[[gnu::always_inline]] inline void StorageStateSet::fill(Entry& entry, SymbolicState* state) {
    const Part& part = placement.part;
    entry.next = nullptr;
    entry.hash = 0;
    entry.flags = state->storeFlag != 0 ? StateSetEntry::kStoreFlag : 0;
    entry.position = 0;
    entry.traceId = state->traceId;
    // Each handle is released again if a later store fails.
    struct Taken {
        storage::DiscreteStorage& discrete;
        storage::DiscreteHandle handles[3];
        uint32_t count = 0;
        void add(storage::DiscreteHandle handle) { handles[count++] = handle; }
        ~Taken() {
            while (count > 0) discrete.release(handles[--count]);
        }
    } taken{*discrete, {}};
    if (part.found) {
        entry.locations = part.locations;
        entry.variables = part.variables;
    } else {
        const uint32_t* locations = locationWords(processCount);
        const int32_t* variables = state->getVariables();
        entry.locations = discrete->storeUnsigned(locations, processCount,
                                                  base_quick_hash_words(locations, processCount));
        taken.add(entry.locations);
        entry.variables = discrete->storeSigned(variables, variableCount,
                                                base_quick_hash_words(variables, variableCount));
        taken.add(entry.variables);
    }
    const int32_t* metaVariables = state->getMetaVariables();
    entry.metaVariables = discrete->storeSigned(metaVariables, metaCount,
                                                base_quick_hash_words(metaVariables, metaCount));
    taken.add(entry.metaVariables);
    const dbm_bound_t* bounds = region::matrix(state->zone);
    // Hashed while the zone is at hand: a held matrix is packed much later.
    const uint32_t zoneHash = part.group != nullptr
                                  ? placement.zoneHash
                                  : base_quick_hash_long(bounds, clockCount * clockCount);
    if (clockCount > 1) {
        while (!held.fits() && held.size() > 0)
            storeMatrix(*static_cast<Entry*>(held.ownerOf(held.oldest())));
        prefetchPacking();
    }
    if (clockCount > 1 && held.fits()) {
        entry.zone = reinterpret_cast<uint32_t*>(held.push(&entry, bounds, zoneHash));
        entry.flags |= Entry::kMatrix;
    } else {
        entry.zone = zones->store(bounds, clockCount, zoneHash);
    }
    taken.count = 0;
    // A part with many zones gets the keys and the hash of its new one,
    // whose keys are the base of the group's.
    if (formsGroup(part)) {
        placement.keys = zoneKeys(bounds, *placement.newGroup, true);
        placement.zoneHash = zoneHash;
    }
}

void StorageStateSet::linkEntry(StateSetEntry* entry, uint32_t h) {
    if (placement.stage != Placement::kPacked || placement.hash != h) {
        throw Bug("An entry was linked without its place");
    }
    placement.stage = Placement::kNone;
    const Part& part = placement.part;
    entryOf(entry)->position = order.join();
    entry->hash = h;
    if (part.group != nullptr) {
        part.group->append(memory, {entry, placement.keys, placement.zoneHash, 0});
        entry->flags |= Entry::kMember;
    } else if (formsGroup(part)) {
        formGroup(entry, h);
    } else if (part.found) {
        // Only entries of the part can have left since findPart (replaced
        // ones), so the link before the part's first node still holds.
        table.insertAt(part.link, entry);
    } else {
        table.insert(entry);
    }
}

void StorageStateSet::dropNewGroup() {
    if (placement.newGroup == nullptr) return;
    DiscreteGroup::destroy(memory, placement.newGroup);
    placement.newGroup = nullptr;
}

void StorageStateSet::formGroup(StateSetEntry* entry, uint32_t h) {
    const Entry* made = entryOf(entry);
    DiscreteGroup* group = placement.newGroup;
    placement.newGroup = nullptr;
    std::vector<StateSetEntry*>& members = placement.replaced;
    members.clear();
    for (HashTable::Node* node = table.chain(h); node != nullptr; node = node->next) {
        auto* stored = static_cast<StateSetEntry*>(node);
        if (stored->hash == h && !isGroup(stored) &&
            entryOf(stored)->locations == made->locations &&
            entryOf(stored)->variables == made->variables) {
            members.push_back(stored);
        }
    }
    if (members.size() + 1 < kGroupSize) {
        placement.newGroup = group;
        dropNewGroup();
        table.insertAt(placement.part.link, entry);
        return;
    }
    // Fewer than a group's members were in the chain, so the new group has
    // room for them all.
    for (StateSetEntry* member : members) {
        table.remove(member);
        const Entry* e = entryOf(member);
        const dbm_bound_t* bounds;
        if (e->has(Entry::kMatrix)) {
            bounds = reinterpret_cast<const dbm_bound_t*>(e->zone);
        } else {
            // Decoded once, so that the group never compares a stored zone
            // without its keys.
            zones->read(scratch.data(), e->zone);
            bounds = scratch.data();
        }
        group->append(memory, {member, zoneKeys(bounds, *group),
                               base_quick_hash_long(bounds, clockCount * clockCount), 0});
        member->flags |= Entry::kMember;
    }
    group->append(memory, {entry, placement.keys, placement.zoneHash, 0});
    entry->flags |= Entry::kMember;
    table.insert(group);
}

void StorageStateSet::leaveGroup(StateSetEntry* entry) {
    DiscreteGroup* group = groupOf(entry);
    group->erase(group->indexOf(entry, [&] { return zoneHashOf(*entryOf(entry)); }));
    entry->flags &= ~Entry::kMember;
    // The group of the add in progress is about to take the new entry.
    const bool taking = placement.stage == Placement::kPacked && group == placement.part.group;
    if (group->size() == 0 && !taking) {
        table.remove(group);
        DiscreteGroup::destroy(memory, group);
    }
}

void StorageStateSet::unlinkEntry(StateSetEntry* entry) {
    if (entry->has(Entry::kMember)) {
        leaveGroup(entry);
    } else {
        table.remove(entry);
    }
    order.leave();
}

void StorageStateSet::prefetchPacking() {
    // Once the budget is reached each new entry packs the oldest held
    // matrix, long after it was written: the chain its zone goes into is
    // brought near over two packs, the matrix over one.
    if (held.size() == 0) return;
    zones->prefetch(held.hashOf(held.oldest()), true);
    const dbm_bound_t* next = held.secondOldest();
    if (next == nullptr) return;
    zones->prefetch(held.hashOf(next), false);
    prefetchBytes(next, clockCount * clockCount * sizeof(dbm_bound_t));
    // The header that holds its hash and owner.
    __builtin_prefetch(reinterpret_cast<const char*>(next) - 1);
}

void StorageStateSet::storeMatrix(Entry& entry) {
    auto* matrix = reinterpret_cast<dbm_bound_t*>(entry.zone);
    entry.zone = zones->store(matrix, clockCount, held.hashOf(matrix));
    entry.flags &= ~Entry::kMatrix;
    held.remove(matrix);
}

void StorageStateSet::freeEntry(StateSetEntry* stateSetEntry) {
    Entry* entry = entryOf(stateSetEntry);
    discrete->release(entry->metaVariables);
    discrete->release(entry->variables);
    discrete->release(entry->locations);
    if (entry->has(Entry::kMatrix)) {
        held.remove(reinterpret_cast<dbm_bound_t*>(entry->zone));
    } else {
        zones->release(entry->zone);
    }
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), kEntryWords);
}

void StorageStateSet::prefetch(const StateKey* keys, uint32_t count) {
    for (uint32_t stage = 0; stage < count; ++stage) {
        const auto* entry = static_cast<const Entry*>(keys[stage]);
        if (stage >= 2) {
            __builtin_prefetch(entry);
            __builtin_prefetch(reinterpret_cast<const char*>(entry + 1) - 1);
            continue;
        }
        // An entry that left the set may hold freed handles; it is skipped.
        if (!entry->has(StateSetEntry::kInSet) || entry->has(StateSetEntry::kForwarded)) continue;
        const bool block = stage == 0;
        discrete->prefetch(entry->locations, block);
        discrete->prefetch(entry->variables, block);
        discrete->prefetch(entry->metaVariables, block);
        if (block) continue;
        prefetchBytes(entry->zone, entry->has(Entry::kMatrix)
                                       ? clockCount * clockCount * sizeof(dbm_bound_t)
                                       : 2 * kCacheLine);
    }
}

void StorageStateSet::unpack(StateKey key, SymbolicState* state) {
    const auto* entry = static_cast<const Entry*>(follow(key));
    uint32_t* locations = locationWords(processCount);
    discrete->readUnsigned(locations, entry->locations);
    for (uint32_t p = 0; p < processCount; ++p) {
        state->setLocation(p, system->processes[p]->locations.at(locations[p]));
    }
    discrete->readSigned(state->getVariables(), entry->variables);
    discrete->readSigned(state->getMetaVariables(), entry->metaVariables);
    if (entry->has(Entry::kMatrix)) {
        storage::copyWords(region::matrix(state->zone),
                           reinterpret_cast<const dbm_bound_t*>(entry->zone),
                           clockCount * clockCount);
    } else {
        zones->read(region::matrix(state->zone), entry->zone);
    }
    state->traceId = entry->traceId;
    state->storeFlag = entry->has(StateSetEntry::kStoreFlag) ? 1 : 0;
}

template <typename Visit>
void StorageStateSet::forEachNode(Visit&& visit) {
    // A bucket's chain is taken whole before its nodes are visited, since a
    // visit may unlink the node.
    for (uint32_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
        bucketNodes.clear();
        for (HashTable::Node* node = table.bucket(bucket); node != nullptr; node = node->next) {
            bucketNodes.push_back(static_cast<StateSetEntry*>(node));
        }
        for (StateSetEntry* node : bucketNodes) visit(node);
    }
}

template <typename Visit>
void StorageStateSet::forEachEntry(Visit&& visit) {
    forEachNode([&](StateSetEntry* node) {
        if (!isGroup(node)) {
            visit(node);
            return;
        }
        static_cast<DiscreteGroup*>(node)->forEachMember(
            [&](const storage::GroupEntry& member) { visit(member.entry); });
    });
}

void StorageStateSet::unlinkNode(StateSetEntry* node) {
    table.remove(node);
    if (isGroup(node)) DiscreteGroup::destroy(memory, static_cast<DiscreteGroup*>(node));
}

void StorageStateSet::dropFromSet(StateSetEntry* entry) {
    entry->flags &= ~(StateSetEntry::kInSet | Entry::kMember);
    order.leave();
    dropEntry(entry);
}

void StorageStateSet::sweep() {
    auto doomed = [](const StateSetEntry* entry) {
        return !entry->has(StateSetEntry::kLocked) && !entry->has(StateSetEntry::kMarked);
    };
    forEachNode([&](StateSetEntry* node) {
        if (!isGroup(node)) {
            if (doomed(node)) {
                table.remove(node);
                dropFromSet(node);
            }
            return;
        }
        auto* group = static_cast<DiscreteGroup*>(node);
        sweptMembers.clear();
        group->forEachMember([&](const storage::GroupEntry& member) {
            if (doomed(member.entry)) sweptMembers.push_back(member);
        });
        for (const storage::GroupEntry& member : sweptMembers) {
            group->erase(group->indexOf(member.entry, [&] { return member.zoneHash; }));
            dropFromSet(member.entry);
        }
        if (group->size() == 0) unlinkNode(group);
    });
    order.reverse();
}

void StorageStateSet::clear() {
    placement.stage = Placement::kNone;
    dropNewGroup();
    forEachNode([&](StateSetEntry* node) {
        if (isGroup(node)) {
            // The group goes whole, with nothing taken out one by one.
            static_cast<DiscreteGroup*>(node)->forEachMember(
                [&](const storage::GroupEntry& member) { dropFromSet(member.entry); });
            unlinkNode(node);
        } else {
            table.remove(node);
            dropFromSet(node);
        }
    });
}

Enumerator<StateKey>* StorageStateSet::enumerate() {
    struct Placed {
        uint32_t bucket;
        uint32_t position;
        StateKey entry;
    };
    std::vector<Placed> placed;
    placed.reserve(order.size());
    std::vector<int32_t> variables(variableCount);
    forEachEntry([&](StateSetEntry* stored) {
        const Entry* entry = entryOf(stored);
        uint32_t* locations = locationWords(processCount);
        discrete->readUnsigned(locations, entry->locations);
        // The original table hashed the global location indices.
        for (uint32_t p = 0; p < processCount; ++p) {
            locations[p] = static_cast<uint32_t>(
                system->processes[p]->locations.at(locations[p])->globalIndex);
        }
        discrete->readSigned(variables.data(), entry->variables);
        const uint32_t h = base_hash_words(variables.data(), variableCount,
                                           base_hash_words(locations, processCount, 0));
        placed.push_back({order.bucketOf(h), entry->position, entry});
    });
    std::sort(placed.begin(), placed.end(), [this](const Placed& a, const Placed& b) {
        if (a.bucket != b.bucket) return a.bucket < b.bucket;
        return order.before(a.position, b.position);
    });
    std::vector<StateKey> keys;
    keys.reserve(placed.size());
    for (const Placed& p : placed) keys.push_back(p.entry);
    return new ListEnumerator(std::move(keys));
}

void StorageStateSet::renumber() {
    std::vector<StateSetEntry*> entries;
    entries.reserve(order.size());
    forEachEntry([&](StateSetEntry* entry) { entries.push_back(entry); });
    sortByChain(entries);
    order.restart(static_cast<uint32_t>(entries.size()));
    for (uint32_t k = 0; k < entries.size(); ++k) entryOf(entries[k])->position = order.at(k);
}

StateSet<StateKey>* StorageStateSet::clone() {
    auto* copy = new StorageStateSet;
    copy->system = system;
    copy->processCount = processCount;
    copy->reduce = reduce;
    return copy;
}
