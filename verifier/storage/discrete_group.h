#ifndef TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H
#define TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H

// The entries of one discrete part (location vector and variables) that has
// many zones. A state is only ever compared with the zones of its own
// discrete part; here they are kept together, each with the keys of its
// zone (inclusion or simulation keys, kept as zone_keys.h says), in blocks
// of 16 that hold their members' keys key by key (key_block.h) and know the
// range of each key over their members, and those in runs of 4 blocks that
// know the range over theirs. A run or a block whose ranges show that none
// of its zones can contain the state's, nor lie inside it, is passed over;
// in the others the keys of all 16 members are compared at once, and a
// member whose keys rule both out is passed over without reading its
// entry or its zone. Most states that reach a part with many zones are
// equal to one of them: each member also keeps a hash of its zone, and a
// table of members by that hash finds an equal zone at once. The group
// takes one place in its state set's table, where the entries themselves
// would otherwise be chained.

#include <cassert>
#include <cstdint>

#include "base/data_allocator.h"
#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/key_block.h"
#include "verifier/storage/state_set_entry.h"
#include "verifier/storage/zone_keys.h"

namespace storage {

// A member as the group hands it to a visit: its entry, its keys and the
// hash of its zone.
struct GroupMember {
    StateSetEntry* entry;
    ZoneKeys keys;
    // base_quick_hash_words of the zone's bounds.
    uint32_t zoneHash;
    uint32_t unused;
};

// A member as the group keeps it, beside the keys in its block.
struct GroupEntry {
    StateSetEntry* entry;
    uint32_t zoneHash;
    uint32_t unused;
};

// Its header is a table node: next, the hash of the discrete part, and flags
// (kGroup).
class DiscreteGroup : public StateSetEntry {
  public:
    // Tells a group from an entry in a chain.
    static constexpr uint32_t kGroup = 64;
    // The members' keys are simulation keys (inclusion keys otherwise).
    static constexpr uint32_t kSimulationKeys = 256;
    // Members per block, and blocks per run.
    static constexpr uint32_t kBlock = 16;
    static constexpr uint32_t kRun = 4;

    // A new, empty group in the allocator's memory, not linked, whose
    // members' keys take the form given.
    static DiscreteGroup* create(DataAllocator& memory, uint32_t hash, DiscreteHandle locations,
                                 DiscreteHandle variables, KeyForm form);
    static void destroy(DataAllocator& memory, DiscreteGroup* group);

    DiscreteHandle locations() const { return locationVector; }
    DiscreteHandle variables() const { return variableVector; }

    KeyForm keyForm() const {
        return has(kSimulationKeys) ? KeyForm::kSimulation : KeyForm::kInclusion;
    }
    // The keys of a zone as the group keeps them. The simulation keys of
    // its first zone, given before any other, are the base of the group's.
    ZoneKeys keysOf(const dbm_inclusion_keys_t& keys) const { return zoneKeysOf(keys); }
    ZoneKeys keysOf(const dbm_simulation_keys_t& keys) const { return zoneKeysOf(keys, base); }
    void setBase(const dbm_simulation_keys_t& keys) { base = keys; }
    // No key of a exceeds that of b.
    bool keysAtMost(const ZoneKeys& a, const ZoneKeys& b) const {
        return storage::keysAtMost(keyForm(), a, b);
    }

    uint32_t size() const { return count; }
    GroupEntry* begin() { return members; }
    GroupEntry* end() { return members + count; }
    GroupEntry& operator[](uint32_t k) { return members[k]; }

    void append(DataAllocator& memory, const GroupMember& member);
    // Room for one more member, so that the next append allocates nothing.
    void makeRoom(DataAllocator& memory) {
        if (count == capacity) resize(memory, 2 * capacity);
    }
    // Removes a member; the last one takes its place.
    void erase(uint32_t k);
    // The index of the entry's member, whose zone hash zoneHash() gives;
    // the entry must be a member. Found through the table of zone hashes
    // once the group has more than a block of members: a part's group holds
    // thousands of zones on a large model, and most leave it again when a
    // larger one replaces them.
    template <typename ZoneHash>
    uint32_t indexOf(const StateSetEntry* entry, ZoneHash&& zoneHash) const {
        if (count <= kBlock) {
            uint32_t k = 0;
            while (members[k].entry != entry) ++k;
            return k;
        }
        const uint32_t* const table = slots();
        const uint32_t mask = slotMask();
        for (uint32_t slot = zoneHash() & mask;; slot = (slot + 1) & mask) {
            // An empty slot ends the hash's run: the entry is not a member,
            // or zoneHash() is not the hash it was stored under.
            assert(table[slot] != 0 && "member looked up under another hash");
            const uint32_t k = table[slot] - 1;
            if (members[k].entry == entry) return k;
        }
    }

    // The first member whose zone hash is this one and for which same(member)
    // holds, or null.
    template <typename Same>
    GroupEntry* findHash(uint32_t zoneHash, Same&& same) {
        const uint32_t* const table = slots();
        const uint32_t mask = slotMask();
        for (uint32_t k = zoneHash & mask; table[k] != 0; k = (k + 1) & mask) {
            GroupEntry& member = members[table[k] - 1];
            if (member.zoneHash == zoneHash && same(member)) return &member;
        }
        return nullptr;
    }

    // Calls visit(member) for every member that the keys do not rule out as
    // neither containing nor lying inside a zone with these keys, in member
    // order, until a call returns true; true then.
    template <typename Visit>
    bool anyCandidate(const ZoneKeys& keys, Visit&& visit) {
        if (keyForm() == KeyForm::kInclusion) return candidates<KeyForm::kInclusion>(keys, visit);
        return candidates<KeyForm::kSimulation>(keys, visit);
    }

  private:
    // The least and the greatest value of each key over a block's members.
    struct KeyRange {
        ZoneKeys least;
        ZoneKeys greatest;

        void start(const ZoneKeys& keys) { least = greatest = keys; }
        template <KeyForm form>
        void widen(const ZoneKeys& keys) {
            widenKeys<form>(least, greatest, keys);
        }
        template <KeyForm form>
        void widen(const KeyRange& range) {
            widenKeys<form>(least, greatest, range.least);
            widenKeys<form>(least, greatest, range.greatest);
        }
        // Whether each key lies strictly between its least and greatest
        // value: the range is the same without a member with these keys.
        template <KeyForm form>
        bool holdsWithin(const ZoneKeys& keys) const {
            return storage::keysStrictlyWithin<form>(keys, least, greatest);
        }
        // Whether some member may contain, or lie inside, a zone with these
        // keys.
        template <KeyForm form>
        bool mayHold(const ZoneKeys& keys) const {
            return storage::keysAtMost<form>(keys, greatest) ||
                   storage::keysAtMost<form>(least, keys);
        }
    };

    KeyBlock* keyBlocks() const { return reinterpret_cast<KeyBlock*>(members + capacity); }
    KeyRange* ranges() const {
        return reinterpret_cast<KeyRange*>(keyBlocks() + capacity / kBlock);
    }
    KeyRange* runRanges() const { return ranges() + capacity / kBlock; }
    // Each slot is the index of a member plus one (0: empty), by zone hash,
    // linearly probed.
    uint32_t* slots() const { return reinterpret_cast<uint32_t*>(members) - 2 * capacity; }
    uint32_t slotMask() const { return 2 * capacity - 1; }

    template <KeyForm form, typename Visit>
    [[gnu::always_inline]] bool candidates(const ZoneKeys& keys, Visit& visit) {
        // A visit leaves the group as it is.
        const KeyBlock* const blockKeys = keyBlocks();
        const KeyRange* const blockRanges = ranges();
        const KeyRange* const runs = runRanges();
        for (uint32_t first = 0; first < count; first += kBlock * kRun) {
            if (!runs[first / (kBlock * kRun)].template mayHold<form>(keys)) continue;
            const uint32_t runEnd = first + kBlock * kRun < count ? first + kBlock * kRun : count;
            for (uint32_t block = first; block < runEnd; block += kBlock) {
                if (!blockRanges[block / kBlock].template mayHold<form>(keys)) continue;
                const KeyBlock& held = blockKeys[block / kBlock];
                uint32_t open = held.template mayRelate<form>(keys);
                // The last block's places beyond the members hold stale keys.
                if (runEnd - block < kBlock) open &= (1u << (runEnd - block)) - 1;
                for (; open != 0; open &= open - 1) {
                    const uint32_t k = static_cast<uint32_t>(__builtin_ctz(open));
                    const GroupEntry& member = members[block + k];
                    if (visit(GroupMember{member.entry, held.template get<form>(k), member.zoneHash,
                                          0})) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
    // The keys of member k.
    template <KeyForm form>
    ZoneKeys keysAt(uint32_t k) const {
        return keyBlocks()[k / kBlock].template get<form>(k % kBlock);
    }
    template <KeyForm form>
    void appendKeys(const ZoneKeys& keys);
    // Recomputes the range of a block from its members, and that of its run
    // from its blocks.
    template <KeyForm form>
    void recomputeRanges(uint32_t block);
    // The key blocks and ranges once member k has left and the member
    // beyond the new count has taken its place.
    template <KeyForm form>
    void eraseKeys(uint32_t k);

    void resize(DataAllocator& memory, uint32_t grown);
    // The slot that holds member k (by its index plus one).
    uint32_t slotOf(uint32_t k) const;
    void insertSlot(uint32_t k);
    void eraseSlot(uint32_t slot);

    DiscreteHandle locationVector;
    DiscreteHandle variableVector;
    dbm_simulation_keys_t base;
    uint32_t count;
    uint32_t capacity;
    // Twice as many slots as members fit, then capacity members, their keys
    // in capacity / kBlock key blocks, as many block ranges and the run
    // ranges, in one block of memory. Where each array starts follows from
    // the capacity, so the header, which every part with many zones keeps,
    // holds only where the members start.
    GroupEntry* members;
};

}  // namespace storage

#endif
