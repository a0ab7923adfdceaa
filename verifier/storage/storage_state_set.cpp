#include "verifier/storage/storage_state_set.h"

#include "base/hash.h"
#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/pool_words.h"

// The store flag is a flag of the entry; while states have costs, the cost
// follows the entry in one more word.
struct StorageStateSet::Entry : StateSetEntry {
    storage::ZoneHandle zone;
    storage::DiscreteHandle locations;
    storage::DiscreteHandle variables;
    storage::DiscreteHandle metaVariables;
    int32_t traceId;
};

namespace {

constexpr uint32_t kEntryWords = storage::wordsOf<StorageStateSet::Entry>();
static_assert(kEntryWords % 2 == 0);

int32_t& costOf(StorageStateSet::Entry* entry) {
    return reinterpret_cast<int32_t*>(entry + 1)[0];
}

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
    return costs ? costOf(static_cast<Entry*>(entry)) : 0;
}

StateSetEntry* StorageStateSet::pack(SymbolicState* state) {
    // Entries are laid out for costs or without, the same for all of them.
    if (liveEntries() == 0) costs = SymbolicState::getCostFunction() != nullptr;
    const int32_t cost = state->getCost();
    if (!costs && cost != 0) throw Bug("States got costs while the state set held some");
    auto* entry = reinterpret_cast<Entry*>(storage::allocateEven(memory, entryWords()));
    entry->next = nullptr;
    entry->flags = state->storeFlag != 0 ? StateSetEntry::kStoreFlag : 0;
    const uint32_t* locations = locationWords(processCount);
    entry->locations = discrete->storeUnsigned(locations, processCount,
                                               base_quick_hash_words(locations, processCount));
    const int32_t* variables = state->getVariables();
    entry->variables = discrete->storeSigned(variables, variableCount,
                                             base_quick_hash_words(variables, variableCount));
    const int32_t* metaVariables = state->getMetaVariables();
    entry->metaVariables = discrete->storeSigned(metaVariables, metaCount,
                                                 base_quick_hash_words(metaVariables, metaCount));
    const dbm_bound_t* bounds = region::matrix(state->zone);
    entry->zone =
        zones->store(bounds, clockCount, base_quick_hash_words(bounds, clockCount * clockCount));
    entry->traceId = state->traceId;
    if (costs) costOf(entry) = cost;
    return entry;
}

void StorageStateSet::freeEntry(StateSetEntry* stateSetEntry) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    discrete->release(entry->variables);
    discrete->release(entry->metaVariables);
    discrete->release(entry->locations);
    zones->release(entry->zone);
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), entryWords());
}

bool StorageStateSet::equalDiscrete(const Entry& entry, SymbolicState& state) {
    return discrete->equalsUnsigned(locationWords(processCount), processCount, entry.locations) &&
           discrete->equalsSigned(state.getVariables(), variableCount, entry.variables);
}

uint32_t StorageStateSet::zoneRelation(const Entry& entry, SymbolicState& state) {
    return zones->relation(region::matrix(state.zone), clockCount, entry.zone);
}

uint32_t StorageStateSet::compareForAdd(StateSetEntry* stateSetEntry, SymbolicState* state) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    if (!equalDiscrete(*entry, *state)) return 2;
    return compareZoneAndCost(entry, zoneRelation(*entry, *state), entryCost(entry), *state);
}

bool StorageStateSet::isCovered(StateSetEntry* stateSetEntry, SymbolicState* state) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    return equalDiscrete(*entry, *state) &&
           coversZoneAndCost(zoneRelation(*entry, *state), entryCost(entry), *state);
}

void StorageStateSet::unpack(StateKey key, SymbolicState* state) {
    const auto* entry = static_cast<const Entry*>(follow(key));
    uint32_t* locations = locationWords(processCount);
    discrete->readUnsigned(locations, entry->locations);
    for (uint32_t p = 0; p < processCount; ++p) {
        state->setLocation(p, system->locations.at(locations[p]));
    }
    discrete->readSigned(state->getVariables(), entry->variables);
    discrete->readSigned(state->getMetaVariables(), entry->metaVariables);
    zones->read(region::matrix(state->zone), entry->zone);
    state->traceId = entry->traceId;
    state->storeFlag = entry->has(StateSetEntry::kStoreFlag) ? 1 : 0;
}

StateSet<StateKey>* StorageStateSet::clone() {
    auto* copy = new StorageStateSet;
    copy->system = system;
    copy->processCount = processCount;
    copy->reduce = reduce;
    return copy;
}
