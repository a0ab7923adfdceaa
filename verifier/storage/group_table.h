#ifndef TESSEL_VERIFIER_STORAGE_GROUP_TABLE_H
#define TESSEL_VERIFIER_STORAGE_GROUP_TABLE_H

// The discrete groups of a state set by their key, a hash of their discrete
// part. Open addressing: each slot holds a group's key beside the group, so a
// look-up reads one array and touches only the group whose key matches.
// Different discrete parts may share a key; the caller tells them apart.
// Nothing depends on the order of the slots.

#include <cstdint>
#include <vector>

#include "verifier/storage/discrete_group.h"

namespace storage {

class GroupTable {
  public:
    GroupTable();

    // The first group with the key for which same(group) holds, or null.
    template <typename Same>
    DiscreteGroup* find(uint32_t key, Same&& same) const {
        for (uint32_t k = key & mask;; k = (k + 1) & mask) {
            const Slot& slot = slots[k];
            if (slot.group == nullptr) return nullptr;
            if (slot.key == key && same(slot.group)) return slot.group;
        }
    }
    void insert(DiscreteGroup* group);
    void erase(const DiscreteGroup* group);

    // Every group, in no particular order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Slot& slot : slots) {
            if (slot.group != nullptr) visit(slot.group);
        }
    }
    uint32_t size() const { return count; }

  private:
    struct Slot {
        uint32_t key;
        DiscreteGroup* group;
    };

    void grow();

    std::vector<Slot> slots;
    uint32_t mask;
    uint32_t count = 0;
};

}  // namespace storage

#endif
