#ifndef TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H
#define TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H

// The entries of one discrete part (location vector and variables) that has
// many zones: a state is only ever compared with the zones of its own
// discrete part, so they are kept together, each beside the inclusion keys
// of its zone, and a comparison that the keys rule out costs neither the
// entry nor its zone a memory access. The group takes one place in its state
// set's table, where the entries themselves would otherwise be chained.

#include <cstdint>

#include "base/data_allocator.h"
#include "dbm/inclusion_keys.h"
#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/state_set_entry.h"

namespace storage {

struct GroupMember {
    StateSetEntry* entry;
    dbm_inclusion_keys_t keys;
};

// Its header is a table node: next, the hash of the discrete part, and flags
// (kGroup).
class DiscreteGroup : public StateSetEntry {
  public:
    // Tells a group from an entry in a chain.
    static constexpr uint32_t kGroup = 64;

    // A new, empty group in the allocator's memory, not linked.
    static DiscreteGroup* create(DataAllocator& memory, uint32_t hash, DiscreteHandle locations,
                                 DiscreteHandle variables);
    static void destroy(DataAllocator& memory, DiscreteGroup* group);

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

  private:
    DiscreteHandle locationVector;
    DiscreteHandle variableVector;
    uint32_t count;
    uint32_t capacity;
    GroupMember* members;
};

}  // namespace storage

#endif
