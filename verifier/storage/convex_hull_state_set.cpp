/*
 * Keeps one full state copy per discrete part, placed right behind a StateSetEntry header in a
 * single pool block. Adding a state compares it with the stored copy through compareForAdd, which
 * widens the stored zone in place when neither zone contains the other. The block size comes from
 * the System, so KEY_SYSTEM has to be set before the first pack and entries must be freed under
 * the same size.
 */
#include "verifier/storage/convex_hull_state_set.h"

#include "dbm/convex_union.h"
#include "pipeline/property_keys.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/pool_words.h"

namespace {

constexpr uint32_t kHeaderWords = storage::wordsOf<StateSetEntry>();
static_assert(sizeof(StateSetEntry) % 8 == 0, "the state block after the header stays aligned");

SymbolicState* stateOf(StateSetEntry* entry) {
    return reinterpret_cast<SymbolicState*>(reinterpret_cast<uint32_t*>(entry) + kHeaderWords);
}

}  // namespace

// Cleared here because virtual calls made from the base destructor no longer reach this class's
// freeEntry.
ConvexHullStateSet::~ConvexHullStateSet() {
    clear();
}

void ConvexHullStateSet::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
        entryWords = SymbolicState::sizeInWords(*system) + kHeaderWords;
    }
    AbstractStateSet::setProperty(key, value);
}

StateSetEntry* ConvexHullStateSet::pack(SymbolicState* state) {
    auto* entry = reinterpret_cast<StateSetEntry*>(storage::allocateEven(memory, entryWords));
    entry->next = nullptr;
    entry->flags = 0;
    SymbolicState::cloneInto(state, stateOf(entry));
    return entry;
}

void ConvexHullStateSet::freeEntry(StateSetEntry* entry) {
    // The state copy owns nothing outside the entry.
    storage::deallocateEven(memory, reinterpret_cast<uint32_t*>(entry), entryWords);
}

// Returns 2 for another discrete part, 1 when the stored zone already contains the state's, and 0
// when the stored zone has changed.
uint32_t ConvexHullStateSet::compareForAdd(StateSetEntry* entry, SymbolicState* state) {
    SymbolicState* stored = stateOf(entry);
    if (!stored->equalDiscrete(*state)) return 2;
    switch (region::relation(state->zone, stored->zone)) {
        case 1:
            // The new zone contains the stored one, so it is itself the union and can simply
            // replace it.
            region::assign(stored->zone, state->zone);
            return 0;
        case 2:
        case 3:
            return 1;
        default:
            dbm_convex_union(region::matrix(stored->zone), region::matrix(state->zone),
                             region::dimension(state->zone));
            // The state takes the widened zone too, so the caller goes on with exactly what is
            // stored.
            region::assign(state->zone, stored->zone);
            return 0;
    }
}

bool ConvexHullStateSet::isCovered(StateSetEntry* entry, SymbolicState* state) {
    SymbolicState* stored = stateOf(entry);
    if (!stored->equalDiscrete(*state)) return false;
    switch (region::relation(state->zone, stored->zone)) {
        case 1:
            return false;
        case 2:
        case 3:
            return true;
        default:
            // Only the state is widened here; the stored entry stays as it is, unlike in
            // compareForAdd.
            dbm_convex_union(region::matrix(state->zone), region::matrix(stored->zone),
                             region::dimension(state->zone));
            return false;
    }
}

void ConvexHullStateSet::unpack(StateKey key, SymbolicState* state) {
    state->copyFrom(*stateOf(follow(key)));
}

// The copy takes over the configuration but none of the entries.
StateSet<StateKey>* ConvexHullStateSet::clone() {
    auto* copy = new ConvexHullStateSet;
    copy->system = system;
    copy->entryWords = entryWords;
    return copy;
}
