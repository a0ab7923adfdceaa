/*
 * Turns symbolic states into compact entries and back, and answers whether a stored entry covers a
 * new state. pack builds an entry part by part, and freeEntry gives those parts back, also for an
 * entry whose packing failed halfway. The zone takes one of two forms, told apart by the kMatrix
 * flag, on which freeEntry, zoneRelation and unpack branch. Comparisons check the discrete part
 * first and reach the zone only when it matches. The cache of decoded zones is keyed by block
 * address, so it has to follow the life of the interned blocks.
 */
#include "verifier/storage/shared_state_set.h"

#include "base/hash.h"
#include "base/word_array.h"
#include "dbm/encoded_dbm.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/relation.h"
#include "pipeline/property_keys.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/pool_words.h"
#include "verifier/storage/word_copy.h"

struct SharedStateSet::Entry : StateSetEntry {
    const uint32_t* locations;
    const uint32_t* variables;
    const uint32_t* metaVariables;
    // An interned block, or (kMatrix) the closed matrix itself.
    const encoded_dbm_t* zone;
    int32_t traceId;
    int32_t cost;
    uint32_t storeFlag;
};

namespace {

// The zone is a closed matrix of the set's dimension, held in the queue.
constexpr uint32_t kMatrix = 32;

constexpr uint32_t kEntryWords = storage::evenWords(storage::wordsOf<SharedStateSet::Entry>());

const uint32_t* words(const int32_t* values) {
    return reinterpret_cast<const uint32_t*>(values);
}

// Nothing to free: the block handed to the encoder is the set's own vector, kept for the next
// zone.
void releaseBlock(uint32_t*, uint32_t, void*) {}

}  // namespace

SharedStateSet::SharedStateSet()
    : variableCount(VariableInfo::ordinary().size()),
      metaCount(VariableInfo::meta().size()),
      clockCount(ClockInfo::size()),
      scratch(new dbm_bound_t[clockCount * clockCount]),
      held(memory, clockCount, kHeldMatrixBudget) {}

SharedStateSet::~SharedStateSet() {
    // Done here because the base destructor runs after this class's tables and its freeEntry
    // override are gone.
    clear();
}

void SharedStateSet::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
        processCount = static_cast<uint32_t>(system->processes.size());
    } else if (key == pipeline::KEY_REDUCE && value != nullptr) {
        // Changing the form while entries live could leave equal zones encoded in two ways, which
        // would not be interned as one block.
        if (liveEntries() == 0) reduce = *static_cast<const bool*>(value);
    }
    AbstractStateSet::setProperty(key, value);
}

uint32_t SharedStateSet::internedCount() const {
    return locationTable.size() + zoneTable.size() + metaTable.size() + variableTable.size();
}

uint32_t* SharedStateSet::encodingBlock(uint32_t n, void* set) {
    std::vector<uint32_t>& block = static_cast<SharedStateSet*>(set)->encoding;
    // Grows but never shrinks, and the next encoding overwrites it, so a block must be interned
    // before another zone is encoded.
    if (block.size() < n) block.resize(n);
    return block.data();
}

StateSetEntry* SharedStateSet::pack(SymbolicState* state) {
    auto* entry = reinterpret_cast<Entry*>(storage::allocateEven(memory, kEntryWords));
    // Cleared before the first call that can throw, since freeEntry decides by null pointers and
    // the flag what there is to give back.
    entry->next = nullptr;
    entry->flags = 0;
    entry->zone = nullptr;
    entry->variables = nullptr;
    entry->metaVariables = nullptr;
    entry->locations = nullptr;
    try {
        if (addLocksNewEntry() && clockCount > 1 && held.fits()) {
            entry->zone = reinterpret_cast<const uint32_t*>(
                held.push(entry, region::matrix(state->zone)));
            // Set only after push has returned: were it set earlier and push threw, freeEntry
            // would try to remove a matrix that was never queued.
            entry->flags = kMatrix;
        } else {
            const base_allocator_t toScratch{this, encodingBlock, releaseBlock};
            const uint32_t* block = region::encode(state->zone, reduce, true, toScratch, 0);
            const uint32_t blockWords = dbm_encoded_size(block);
            entry->zone =
                zoneTable.intern(block, blockWords, base_hash_words(block, blockWords, 0));
        }
        const uint32_t* variables = words(state->getVariables());
        entry->variables = variableTable.intern(variables, variableCount,
                                                base_hash_words(variables, variableCount, 0));
        const uint32_t* metaVariables = words(state->getMetaVariables());
        entry->metaVariables = metaTable.intern(metaVariables, metaCount,
                                                base_hash_words(metaVariables, metaCount, 0));
        const uint32_t* locations = locationWords(processCount);
        entry->locations = locationTable.intern(locations, processCount,
                                                base_hash_words(locations, processCount, 0));
    } catch (...) {
        // The parts taken so far go back with the entry.
        freeEntry(entry);
        throw;
    }
    entry->traceId = state->traceId;
    entry->storeFlag = state->storeFlag;
    entry->cost = state->getCost();
    return entry;
}

void SharedStateSet::freeEntry(StateSetEntry* stateSetEntry) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    // A pack that failed leaves the parts after the failure unset.
    if (entry->has(kMatrix)) {
        held.remove(reinterpret_cast<dbm_bound_t*>(const_cast<uint32_t*>(entry->zone)));
    } else if (entry->zone != nullptr && zoneTable.release(entry->zone)) {
        // The last holder has gone, so the address may come back for another zone; a closed form
        // left under it would then be taken for that zone's.
        decoded.forget(entry->zone);
    }
    if (entry->variables != nullptr) variableTable.release(entry->variables);
    if (entry->metaVariables != nullptr) metaTable.release(entry->metaVariables);
    if (entry->locations != nullptr) locationTable.release(entry->locations);
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), kEntryWords);
}

// Meta variables are not compared, so two states that differ only in them count as having the same
// discrete part.
bool SharedStateSet::equalDiscrete(const Entry& entry, SymbolicState& state) {
    return base_words_equal(locationWords(processCount), entry.locations, processCount) &&
           base_words_equal(words(state.getVariables()), entry.variables, variableCount);
}

uint32_t SharedStateSet::zoneRelation(const Entry& entry, SymbolicState& state) {
    const uint32_t n = clockCount;
    const dbm_bound_t* bounds = region::matrix(state.zone);
    if (entry.has(kMatrix)) {
        return dbm_relation(bounds, reinterpret_cast<const dbm_bound_t*>(entry.zone), n);
    }
    // The short cut through the stored constraints needs a minimal graph and a state zone of the
    // set's own dimension, above 1; other cases are compared here.
    if (region::dimension(state.zone) != n || n <= 1 ||
        (entry.zone[0] & dbm_encoded_minimal) == 0) {
        return region::relationToStored(state.zone, entry.zone, scratch.get());
    }
    // Without costs an equal zone counts as one inside; with them, the two
    // are told apart on the closed form.
    const uint32_t answer = dbm_inclusion_encoded(bounds, n, entry.zone);
    if (answer == dbm_relation_different ||
        (answer == dbm_relation_subset && SymbolicState::getCostFunction() == nullptr)) {
        return answer;
    }
    // A miss decodes straight into the cache slot, so repeated comparisons with the same block pay
    // for the decoding once, as long as the slot is not taken over.
    const dbm_bound_t* closed = decoded.find(entry.zone);
    if (closed == nullptr) {
        dbm_bound_t* slot = decoded.insert(entry.zone, n);
        dbm_read_encoded(slot, entry.zone);
        closed = slot;
    }
    return dbm_relation(bounds, closed, n);
}

uint32_t SharedStateSet::compareForAdd(StateSetEntry* stateSetEntry, SymbolicState* state) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    if (!equalDiscrete(*entry, *state)) return 2;
    return compareZoneAndCost(entry, zoneRelation(*entry, *state), entry->cost, *state);
}

bool SharedStateSet::isCovered(StateSetEntry* stateSetEntry, SymbolicState* state) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    return equalDiscrete(*entry, *state) &&
           coversZoneAndCost(zoneRelation(*entry, *state), entry->cost, *state);
}

void SharedStateSet::unpack(StateKey key, SymbolicState* state) {
    const auto* entry = static_cast<const Entry*>(follow(key));
    // Entries hold global location indices, so the system must have been set through setProperty
    // before anything is unpacked.
    for (uint32_t p = 0; p < processCount; ++p) {
        state->setLocation(p, system->locations.at(entry->locations[p]));
    }
    storage::copyWords(reinterpret_cast<uint32_t*>(state->getVariables()), entry->variables,
                       variableCount);
    storage::copyWords(reinterpret_cast<uint32_t*>(state->getMetaVariables()), entry->metaVariables,
                       metaCount);
    // The held matrix and a cached closed form are plain copies, 25 words for 5 clocks; otherwise
    // the block is decoded, without entering the result in the cache.
    if (entry->has(kMatrix)) {
        storage::copyWords(region::matrix(state->zone),
                           reinterpret_cast<const dbm_bound_t*>(entry->zone), clockCount * clockCount);
    } else if (const dbm_bound_t* closed = decoded.find(entry->zone)) {
        storage::copyWords(region::matrix(state->zone), closed, clockCount * clockCount);
    } else {
        region::decode(state->zone, entry->zone);
    }
    state->traceId = entry->traceId;
    state->storeFlag = entry->storeFlag;
}

// Copies the settings, not the entries: the clone starts with its own empty tables, and its
// constructor reads the clock and variable counts afresh.
StateSet<StateKey>* SharedStateSet::clone() {
    auto* copy = new SharedStateSet;
    copy->system = system;
    copy->processCount = processCount;
    copy->reduce = reduce;
    return copy;
}
