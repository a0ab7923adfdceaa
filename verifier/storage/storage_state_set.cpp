#include "verifier/storage/storage_state_set.h"

#include <algorithm>

#include "base/hash.h"
#include "dbm/relation.h"
#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/pool_words.h"
#include "verifier/storage/state_hash.h"
#include "verifier/storage/word_copy.h"

using storage::DiscreteGroup;
using storage::GroupMember;

// The hash word of the header holds the entry's position in the chain order
// (its group holds the hash). The store flag is a flag of the entry; while
// states have costs, the cost follows the entry in one more word.
struct StorageStateSet::Entry : StateSetEntry {
    DiscreteGroup* group;
    // The stored zone, or (kMatrix) the closed matrix itself.
    storage::ZoneHandle zone;
    storage::DiscreteHandle metaVariables;
    int32_t traceId;

    // The zone is a closed matrix of the set's dimension, not yet stored.
    static constexpr uint32_t kMatrix = 32;
};

namespace {

using Entry = StorageStateSet::Entry;

// Groups of this many zones or more keep the inclusion keys of new zones.
constexpr uint32_t kKeyedGroup = 4;
// Keys that rule nothing out.
constexpr dbm_inclusion_keys_t kUnknownKeys{0, 0};

constexpr uint32_t kEntryWords = storage::wordsOf<StorageStateSet::Entry>();
static_assert(kEntryWords % 2 == 0);

int32_t& costOf(Entry* entry) {
    return reinterpret_cast<int32_t*>(entry + 1)[0];
}

Entry* entryOf(StateSetEntry* entry) {
    return static_cast<Entry*>(entry);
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
      clockCount(ClockInfo::size()) {}

StorageStateSet::~StorageStateSet() {
    clear();
}

void StorageStateSet::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
        processCount = static_cast<uint32_t>(system->processes.size());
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

uint32_t StorageStateSet::entryWords() const {
    return costs ? storage::evenWords(kEntryWords + 1) : kEntryWords;
}

int32_t StorageStateSet::entryCost(StateSetEntry* entry) const {
    return costs ? costOf(entryOf(entry)) : 0;
}

uint32_t StorageStateSet::hashState(const SymbolicState& state) {
    uint32_t* words = locationWords(state.processCount);
    stateLocationWords(state, words);
    const uint32_t locations = base_quick_hash_words(words, state.processCount);
    return locations ^ (base_quick_hash_words(state.getVariables(), variableCount) * 0x9e3779b1u);
}

DiscreteGroup* StorageStateSet::findGroup(uint32_t h, const int32_t* variables) {
    const uint32_t* locations = locationWords(processCount);
    return groups.find(h, [&](const DiscreteGroup* group) {
        return discrete->equalsUnsigned(locations, processCount, group->locations()) &&
               discrete->equalsSigned(variables, variableCount, group->variables());
    });
}

uint32_t StorageStateSet::zoneRelation(const Entry& entry, const dbm_bound_t* bounds) {
    ++comparisons;
    if (entry.has(Entry::kMatrix)) {
        return dbm_relation(bounds, reinterpret_cast<const dbm_bound_t*>(entry.zone), clockCount);
    }
    return zones->relation(bounds, clockCount, entry.zone);
}

uint32_t StorageStateSet::compareForAdd(StateSetEntry* entry, SymbolicState* state) {
    const uint32_t relation = zoneRelation(*entryOf(entry), region::matrix(state->zone));
    return compareZoneAndCost(entry, relation, entryCost(entry), *state);
}

bool StorageStateSet::isCovered(StateSetEntry* entry, SymbolicState* state) {
    const uint32_t relation = zoneRelation(*entryOf(entry), region::matrix(state->zone));
    return coversZoneAndCost(relation, entryCost(entry), *state);
}

uint32_t StorageStateSet::place(SymbolicState* state, uint32_t h, StateSetEntry*& decisive) {
    const dbm_bound_t* bounds = region::matrix(state->zone);
    addingHash = h;
    adding = findGroup(h, state->getVariables());
    // Keys pay only where there are many zones to rule out; a zone stored
    // without them is compared with every state.
    addingKeys = adding != nullptr && adding->size() >= kKeyedGroup
                     ? dbm_inclusion_keys(bounds, clockCount)
                     : kUnknownKeys;
    if (adding == nullptr) return 2;
    ++adding->holders;
    uint32_t answer = 2;
    if (costs || marking()) {
        answer = placeInChainOrder(state, decisive);
    } else {
        // Without costs the zones of a group are pairwise incomparable: a
        // state that some entry covers contains none, and every answer is the
        // same in any order except which replaced entry passes its key on.
        replaced.clear();
        for (const GroupMember& member : *adding) {
            if (!dbm_keys_may_relate(addingKeys, member.keys)) continue;
            const uint32_t relation = zoneRelation(*entryOf(member.entry), bounds);
            if (relation == dbm_relation_superset) {
                replaced.push_back(member.entry);
            } else if (relation != dbm_relation_different) {
                answer = 1;
                decisive = member.entry;
                break;
            }
        }
        if (answer == 1 && !replaced.empty()) {
            answer = placeInChainOrder(state, decisive);
        } else if (answer == 2) {
            if (replaced.size() > 1) sortByChain(replaced);
            for (StateSetEntry* entry : replaced) removeCovered(entry);
        }
    }
    // A decided add keeps the group through the decisive entry; a new entry
    // takes over the hold.
    if (answer != 2) --adding->holders;
    return answer;
}

uint32_t StorageStateSet::placeInChainOrder(SymbolicState* state, StateSetEntry*& decisive) {
    orderMembers(*adding);
    for (const GroupMember& member : ordered) {
        if (!dbm_keys_may_relate(addingKeys, member.keys)) continue;
        const uint32_t answer = compareForAdd(member.entry, state);
        if (answer != 2) {
            decisive = member.entry;
            return answer;
        }
    }
    return 2;
}

void StorageStateSet::orderMembers(DiscreteGroup& group) {
    ordered.assign(group.begin(), group.end());
    std::sort(ordered.begin(), ordered.end(), [this](const GroupMember& a, const GroupMember& b) {
        return order.before(a.entry->hash, b.entry->hash);
    });
}

void StorageStateSet::sortByChain(std::vector<StateSetEntry*>& entries) const {
    std::sort(entries.begin(), entries.end(), [this](const StateSetEntry* a, const StateSetEntry* b) {
        return order.before(a->hash, b->hash);
    });
}

bool StorageStateSet::contains(SymbolicState* state) {
    DiscreteGroup* group = findGroup(hashState(*state), state->getVariables());
    if (group == nullptr) return false;
    const dbm_inclusion_keys_t keys = group->size() >= kKeyedGroup
                                          ? dbm_inclusion_keys(region::matrix(state->zone), clockCount)
                                          : kUnknownKeys;
    for (const GroupMember& member : *group) {
        if (dbm_keys_may_relate(keys, member.keys) && isCovered(member.entry, state)) return true;
    }
    return false;
}

StateSetEntry* StorageStateSet::pack(SymbolicState* state) {
    // Entries are laid out for costs or without, the same for all of them.
    if (liveEntries() == 0) costs = SymbolicState::getCostFunction() != nullptr;
    const int32_t cost = state->getCost();
    if (!costs && cost != 0) throw Bug("States got costs while the state set held some");
    if (adding == nullptr) {
        const uint32_t* locations = locationWords(processCount);
        const int32_t* variables = state->getVariables();
        adding = DiscreteGroup::create(
            memory, addingHash, discreteHash(*state, locations),
            discrete->storeUnsigned(locations, processCount,
                                    base_quick_hash_words(locations, processCount)),
            discrete->storeSigned(variables, variableCount,
                                  base_quick_hash_words(variables, variableCount)));
        adding->holders = 1;
        groups.insert(adding);
    }
    auto* entry = reinterpret_cast<Entry*>(storage::allocateEven(memory, entryWords()));
    entry->next = nullptr;
    entry->hash = 0;
    entry->flags = state->storeFlag != 0 ? StateSetEntry::kStoreFlag : 0;
    entry->group = adding;
    const int32_t* metaVariables = state->getMetaVariables();
    entry->metaVariables = discrete->storeSigned(metaVariables, metaCount,
                                                 base_quick_hash_words(metaVariables, metaCount));
    const dbm_bound_t* bounds = region::matrix(state->zone);
    const uint64_t bytes = uint64_t{clockCount} * clockCount * sizeof(dbm_bound_t);
    if (addLocksNewEntry() && clockCount > 1 && matrixBytes + bytes <= kWaitingMatrixBudget) {
        uint32_t* matrix = storage::allocateEven(memory, clockCount * clockCount);
        storage::copyWords(reinterpret_cast<dbm_bound_t*>(matrix), bounds, clockCount * clockCount);
        entry->zone = matrix;
        entry->flags |= Entry::kMatrix;
        matrixBytes += bytes;
        ++matrices;
    } else {
        entry->zone = zones->store(bounds, clockCount,
                                   base_quick_hash_words(bounds, clockCount * clockCount));
    }
    entry->traceId = state->traceId;
    if (costs) costOf(entry) = cost;
    return entry;
}

void StorageStateSet::linkEntry(StateSetEntry* entry, uint32_t /*h*/) {
    if (order.renumberingDue()) renumber();
    entry->hash = order.join();
    adding->append(memory, {entry, addingKeys});
    adding = nullptr;
}

void StorageStateSet::unlinkEntry(StateSetEntry* entry) {
    DiscreteGroup* group = entryOf(entry)->group;
    group->erase(group->indexOf(entry));
    order.leave();
}

void StorageStateSet::storeMatrix(Entry& entry) {
    dbm_bound_t* matrix = reinterpret_cast<dbm_bound_t*>(entry.zone);
    const uint32_t words = clockCount * clockCount;
    entry.zone = zones->store(matrix, clockCount,
                              base_quick_hash_words(reinterpret_cast<uint32_t*>(matrix), words));
    entry.flags &= ~Entry::kMatrix;
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(matrix), words);
    matrixBytes -= uint64_t{words} * sizeof(dbm_bound_t);
    --matrices;
}

void StorageStateSet::unlocked(StateSetEntry* entry) {
    if (entry->has(Entry::kMatrix)) storeMatrix(*entryOf(entry));
}

void StorageStateSet::freeEntry(StateSetEntry* stateSetEntry) {
    Entry* entry = entryOf(stateSetEntry);
    discrete->release(entry->metaVariables);
    if (entry->has(Entry::kMatrix)) {
        const uint32_t words = clockCount * clockCount;
        storage::deallocateEven(memory, entry->zone, words);
        matrixBytes -= uint64_t{words} * sizeof(dbm_bound_t);
        --matrices;
    } else {
        zones->release(entry->zone);
    }
    DiscreteGroup* group = entry->group;
    if (--group->holders == 0) {
        discrete->release(group->variables());
        discrete->release(group->locations());
        groups.erase(group);
        DiscreteGroup::destroy(memory, group);
    }
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), entryWords());
}

void StorageStateSet::unpack(StateKey key, SymbolicState* state) {
    const auto* entry = static_cast<const Entry*>(follow(key));
    uint32_t* locations = locationWords(processCount);
    discrete->readUnsigned(locations, entry->group->locations());
    for (uint32_t p = 0; p < processCount; ++p) {
        state->setLocation(p, system->locations.at(locations[p]));
    }
    discrete->readSigned(state->getVariables(), entry->group->variables());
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

void StorageStateSet::sweep() {
    std::vector<DiscreteGroup*> all;
    groups.forEach([&](DiscreteGroup* group) { all.push_back(group); });
    for (DiscreteGroup* group : all) {
        replaced.clear();
        for (uint32_t k = 0; k < group->size();) {
            StateSetEntry* entry = (*group)[k].entry;
            if (entry->has(StateSetEntry::kLocked) || entry->has(StateSetEntry::kMarked)) {
                ++k;
                continue;
            }
            entry->flags &= ~StateSetEntry::kInSet;
            group->erase(k);
            order.leave();
            replaced.push_back(entry);
        }
        // The last of them may take the group with it.
        for (StateSetEntry* entry : replaced) dropEntry(entry);
    }
    order.reverse();
}

void StorageStateSet::clear() {
    std::vector<DiscreteGroup*> all;
    groups.forEach([&](DiscreteGroup* group) { all.push_back(group); });
    for (DiscreteGroup* group : all) {
        replaced.assign(group->size(), nullptr);
        for (uint32_t k = 0; k < group->size(); ++k) replaced[k] = (*group)[k].entry;
        while (group->size() > 0) {
            group->erase(group->size() - 1);
            order.leave();
        }
        for (StateSetEntry* entry : replaced) {
            entry->flags &= ~StateSetEntry::kInSet;
            dropEntry(entry);
        }
    }
}

Enumerator<StateKey>* StorageStateSet::enumerate() {
    struct Placed {
        uint32_t bucket;
        const StateSetEntry* entry;
    };
    std::vector<Placed> placed;
    placed.reserve(order.size());
    groups.forEach([&](DiscreteGroup* group) {
        const uint32_t bucket = order.bucketOf(group->hash());
        for (const GroupMember& member : *group) placed.push_back({bucket, member.entry});
    });
    std::sort(placed.begin(), placed.end(), [this](const Placed& a, const Placed& b) {
        if (a.bucket != b.bucket) return a.bucket < b.bucket;
        return order.before(a.entry->hash, b.entry->hash);
    });
    std::vector<StateKey> keys;
    keys.reserve(placed.size());
    for (const Placed& p : placed) keys.push_back(p.entry);
    return new ListEnumerator(std::move(keys));
}

void StorageStateSet::renumber() {
    std::vector<StateSetEntry*> all;
    all.reserve(order.size());
    groups.forEach([&](DiscreteGroup* group) {
        for (const GroupMember& member : *group) all.push_back(member.entry);
    });
    sortByChain(all);
    order.restart(static_cast<uint32_t>(all.size()));
    for (uint32_t k = 0; k < all.size(); ++k) all[k]->hash = order.at(k);
}

StateSet<StateKey>* StorageStateSet::clone() {
    auto* copy = new StorageStateSet;
    copy->system = system;
    copy->processCount = processCount;
    copy->reduce = reduce;
    return copy;
}
