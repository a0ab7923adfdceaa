#ifndef TESSEL_VERIFIER_STORAGE_STATE_SET_ENTRY_H
#define TESSEL_VERIFIER_STORAGE_STATE_SET_ENTRY_H

// The header of every state-set entry. While the entry is in the set, next
// links its hash bucket; once it is forwarded, next is the newer entry that
// replaced it. The hash is that of the state's discrete part.

#include <cstdint>

#include "verifier/model/hash_table.h"

struct StateSetEntry : HashTable::Node {
    // A key to the entry is held outside the set.
    static constexpr uint32_t kLocked = 1;
    // Replaced by the entry next; only leads its key holder there.
    static constexpr uint32_t kForwarded = 2;
    // Linked into the table.
    static constexpr uint32_t kInSet = 4;
    // Survives sweep.
    static constexpr uint32_t kMarked = 8;
    // The stored state's store flag, for the kinds that keep it here.
    static constexpr uint32_t kStoreFlag = 16;

    uint32_t flags;

    bool has(uint32_t flag) const { return (flags & flag) != 0; }
    StateSetEntry* successor() const { return static_cast<StateSetEntry*>(next); }
};

#endif
