#ifndef TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H
#define TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H

// The stored states of one discrete part (location vector and variables): a
// state is only ever compared with the zones of its own discrete part, so
// they are kept together, each beside the inclusion keys of its zone, and a
// comparison that the keys rule out costs neither the entry nor its zone a
// memory access. The discrete part itself is stored once, for the group.
//
// A group lives while it has members or while an entry that was one (now
// held outside the set) still points to it: `holders` counts both.

#include <cstdint>

#include "base/data_allocator.h"
#include "dbm/inclusion_keys.h"
#include "verifier/storage/discrete_storage.h"

struct StateSetEntry;

namespace storage {

struct GroupMember {
    StateSetEntry* entry;
    dbm_inclusion_keys_t keys;
};

class DiscreteGroup {
  public:
    // A new group, holders 0, in the allocator's memory: `key` is the hash
    // its table finds it by, `hash` the hash of its discrete part that
    // orders it among the others.
    static DiscreteGroup* create(DataAllocator& memory, uint32_t key, uint32_t hash,
                                 DiscreteHandle locations, DiscreteHandle variables);
    static void destroy(DataAllocator& memory, DiscreteGroup* group);

    uint32_t key() const { return tableKey; }
    uint32_t hash() const { return discreteHash; }
    DiscreteHandle locations() const { return locationVector; }
    DiscreteHandle variables() const { return variableVector; }

    uint32_t size() const { return count; }
    GroupMember* begin() { return members; }
    GroupMember* end() { return members + count; }
    GroupMember& operator[](uint32_t k) { return members[k]; }

    void append(DataAllocator& memory, const GroupMember& member);
    // Removes a member; the last one takes its place.
    void erase(uint32_t k) { members[k] = members[--count]; }
    // The index of the entry's member; the entry must be a member.
    uint32_t indexOf(const StateSetEntry* entry) const;

    uint32_t holders = 0;

  private:
    static constexpr uint32_t kInline = 2;

    uint32_t tableKey;
    uint32_t discreteHash;
    uint32_t count;
    uint32_t capacity;
    DiscreteHandle locationVector;
    DiscreteHandle variableVector;
    GroupMember* members;
    // Most discrete parts have a zone or two: their members fit beside the
    // header, in the same cache line.
    GroupMember inlineMembers[kInline];
};

}  // namespace storage

#endif
