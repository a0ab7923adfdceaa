/*
 * Stores each state as one pool block: a header with trace id, cost and store flag, then packed
 * location indices, variables, meta variables and the encoded zone. pack writes this layout,
 * unpack reads it back, and the comparisons work on it directly without rebuilding a state. The
 * offsets are computed by setSystem, so a System must be set before the first pack and must not
 * change the layout while entries exist.
 */
#include "verifier/storage/dbm_state_set.h"

#include "base/word_array.h"
#include "dbm/encoded_dbm.h"
#include "pipeline/property_keys.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/location.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/pool_words.h"
#include "verifier/storage/word_copy.h"

struct DBMStateSet::Entry : StateSetEntry {
    int32_t traceId;
    int32_t cost;
    uint32_t storeFlag;
    uint32_t unused;

    uint32_t* discrete() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* discrete() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    // Two 16-bit indices to a word, the first process in the low half.
    uint32_t location(uint32_t process) const {
        // Process 3, for example, is the high half of word 1.
        return (discrete()[process / 2] >> (16 * (process % 2))) & 0xffff;
    }
};

namespace {

constexpr uint32_t kHeaderWords = storage::wordsOf<DBMStateSet::Entry>();
static_assert(sizeof(DBMStateSet::Entry) % 8 == 0);

}  // namespace

// The scratch matrix has one bound for each pair of clocks, so the variable and clock tables must
// be complete before a set is made.
DBMStateSet::DBMStateSet()
    : variableCount(VariableInfo::ordinary().size()),
      metaCount(VariableInfo::meta().size()),
      clockCount(ClockInfo::size()),
      scratch(new dbm_bound_t[clockCount * clockCount]) {}

DBMStateSet::~DBMStateSet() {
    clear();
}

void DBMStateSet::setSystem(System* newSystem) {
    system = newSystem;
    processCount = static_cast<uint32_t>(system->processes.size());
    // Two bytes per process, rounded up to whole words: 5 processes need 10 bytes and so 3 words.
    // The offsets count from the end of the header.
    variablesOffset = (2 * processCount + 3) / 4;
    metaOffset = variablesOffset + variableCount;
    zoneOffset = metaOffset + metaCount;
}

void DBMStateSet::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        setSystem(static_cast<System*>(const_cast<void*>(value)));
    } else if (key == pipeline::KEY_REDUCE && value != nullptr) {
        // Accepted only while the set is empty, so that all entries held together were encoded
        // with the same setting.
        if (liveEntries() == 0) reduce = *static_cast<const bool*>(value);
    }
    AbstractStateSet::setProperty(key, value);
}

StateSetEntry* DBMStateSet::pack(SymbolicState* state) {
    // The encoder allocates through these callbacks, so the block comes from this set's memory and
    // freeEntry can return it there.
    const base_allocator_t fromPool = {&memory, storage::allocateEvenCallback,
                                       storage::deallocateEvenCallback};
    // The encoded size is known only to the encoder, so it makes the whole block and leaves room
    // in front for the header and the discrete part, which are filled in below.
    uint32_t* block =
        region::encode(state->zone, reduce, true, fromPool, kHeaderWords + zoneOffset);
    auto* entry = reinterpret_cast<Entry*>(block);
    entry->next = nullptr;
    entry->flags = 0;
    entry->traceId = state->traceId;
    entry->storeFlag = state->storeFlag;
    entry->cost = state->getCost();
    uint32_t* discrete = entry->discrete();
    // The indices are ORed in, so the words must start at zero; this also fixes the unused half
    // word when the process count is odd.
    storage::zeroWords(discrete, variablesOffset);
    Location* const* locations = state->locations();
    for (uint32_t p = 0; p < processCount; ++p) {
        // Indices have to fit 16 bits to be read back whole. Locations 3 and 7 of the first two
        // processes pack to 0x00070003.
        const auto index = static_cast<uint32_t>(locations[p]->globalIndex) & 0xffff;
        discrete[p / 2] |= index << (16 * (p % 2));
    }
    storage::copyWords(reinterpret_cast<int32_t*>(discrete + variablesOffset),
                       state->getVariables(), variableCount);
    storage::copyWords(reinterpret_cast<int32_t*>(discrete + metaOffset), state->getMetaVariables(),
                       metaCount);
    return entry;
}

void DBMStateSet::freeEntry(StateSetEntry* stateSetEntry) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    // The size is not kept in the entry but worked out from the encoded zone, and it has to match
    // what pack allocated.
    const uint32_t words =
        kHeaderWords + zoneOffset + dbm_encoded_size(entry->discrete() + zoneOffset);
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), words);
}

// Meta variables are not compared, so states differing only in them count as equal.
bool DBMStateSet::equalDiscrete(const Entry& entry, SymbolicState& state) {
    if (!base_words_equal(entry.discrete() + variablesOffset,
                          reinterpret_cast<const uint32_t*>(state.getVariables()), variableCount)) {
        return false;
    }
    Location* const* locations = state.locations();
    for (uint32_t p = 0; p < processCount; ++p) {
        if (entry.location(p) != (static_cast<uint32_t>(locations[p]->globalIndex) & 0xffff)) {
            return false;
        }
    }
    return true;
}

uint32_t DBMStateSet::zoneRelation(const Entry& entry, SymbolicState& state) {
    // The scratch matrix is shared by all comparisons of this set, so they must not run at the
    // same time.
    return region::relationToStored(state.zone, entry.discrete() + zoneOffset, scratch.get());
}

uint32_t DBMStateSet::compareForAdd(StateSetEntry* stateSetEntry, SymbolicState* state) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    // The zone is looked at only when the discrete parts agree, which spares the costlier
    // comparison for other items of the same chain.
    if (!equalDiscrete(*entry, *state)) return 2;
    return compareZoneAndCost(entry, zoneRelation(*entry, *state), entry->cost, *state);
}

bool DBMStateSet::isCovered(StateSetEntry* stateSetEntry, SymbolicState* state) {
    auto* entry = static_cast<Entry*>(stateSetEntry);
    return equalDiscrete(*entry, *state) &&
           coversZoneAndCost(zoneRelation(*entry, *state), entry->cost, *state);
}

void DBMStateSet::unpack(StateKey key, SymbolicState* state) {
    const auto* entry = static_cast<const Entry*>(follow(key));
    for (uint32_t p = 0; p < processCount; ++p) {
        // The stored index is used as a position, which relies on system->locations being ordered
        // by globalIndex.
        state->setLocation(p, system->locations.at(entry->location(p)));
    }
    const uint32_t* discrete = entry->discrete();
    storage::copyWords(state->getVariables(),
                       reinterpret_cast<const int32_t*>(discrete + variablesOffset), variableCount);
    storage::copyWords(state->getMetaVariables(),
                       reinterpret_cast<const int32_t*>(discrete + metaOffset), metaCount);
    region::decode(state->zone, discrete + zoneOffset);
    state->traceId = entry->traceId;
    state->storeFlag = entry->storeFlag;
}

// The copy starts without entries and has its own scratch matrix; setSystem works out its offsets
// anew.
StateSet<StateKey>* DBMStateSet::clone() {
    auto* copy = new DBMStateSet;
    copy->reduce = reduce;
    if (system) copy->setSystem(system.get());
    return copy;
}
