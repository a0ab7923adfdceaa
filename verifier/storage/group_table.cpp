#include "verifier/storage/group_table.h"

namespace storage {

namespace {
constexpr uint32_t kInitialSlots = 1 << 10;
}

GroupTable::GroupTable() : slots(kInitialSlots, Slot{0, nullptr}), mask(kInitialSlots - 1) {}

void GroupTable::insert(DiscreteGroup* group) {
    // At most half full, so that probes stay short.
    if (2 * (count + 1) > slots.size()) grow();
    uint32_t k = group->key() & mask;
    while (slots[k].group != nullptr) k = (k + 1) & mask;
    slots[k] = {group->key(), group};
    ++count;
}

void GroupTable::erase(const DiscreteGroup* group) {
    uint32_t hole = group->key() & mask;
    while (slots[hole].group != group) hole = (hole + 1) & mask;
    // Every later slot of the run whose home lies at or before the hole
    // (cyclically) moves into it, so that no probe stops short.
    for (uint32_t k = (hole + 1) & mask; slots[k].group != nullptr; k = (k + 1) & mask) {
        const uint32_t home = slots[k].key & mask;
        if (((k - home) & mask) >= ((k - hole) & mask)) {
            slots[hole] = slots[k];
            hole = k;
        }
    }
    slots[hole] = {0, nullptr};
    --count;
}

void GroupTable::grow() {
    std::vector<Slot> old(2 * slots.size(), Slot{0, nullptr});
    old.swap(slots);
    mask = static_cast<uint32_t>(slots.size()) - 1;
    for (const Slot& slot : old) {
        if (slot.group == nullptr) continue;
        uint32_t k = slot.key & mask;
        while (slots[k].group != nullptr) k = (k + 1) & mask;
        slots[k] = slot;
    }
}

}  // namespace storage
