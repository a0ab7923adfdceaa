#ifndef TESSEL_VERIFIER_STORAGE_ROW_ZERO_CACHE_H
#define TESSEL_VERIFIER_STORAGE_ROW_ZERO_CACHE_H

// Row 0 of the closed form of stored zones of many clocks, found by the
// address of their stored block. Whether a state's zone simulates a stored
// minimal graph turns on that row (the lower bounds of the stored zone's
// clocks), and working out the part of it that the stored constraints do
// not hold takes shortest paths over all of them. The states a search
// meets one after another are compared with the same zones of their
// discrete part again and again, and a row takes n entries where the
// closed form takes n * n, so many more rows than closed forms are kept:
// one slot per address, a newer row taking the slot, all of them in about
// kBytes. A block must be forgotten before its memory can hold another one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dbm/bound.h"

namespace storage {

class RowZeroCache {
  public:
    // The row held for the block, or null.
    const dbm_bound_t* find(const uint32_t* block) const {
        if (slotCount == 0) return nullptr;
        const uint32_t slot = slotOf(block);
        return keys[slot] == block ? &rows[static_cast<size_t>(slot) * dimension] : nullptr;
    }
    // Keeps the row (n entries) for the block. Another dimension empties the
    // cache first; a failed allocation leaves it as it was.
    void insert(const uint32_t* block, const dbm_bound_t* row, uint32_t n);
    // Drops what is held for the block, if anything.
    void forget(const uint32_t* block) {
        if (slotCount == 0) return;
        const uint32_t slot = slotOf(block);
        if (keys[slot] == block) keys[slot] = nullptr;
    }
    void clear();

  private:
    static constexpr uint64_t kBytes = uint64_t{1} << 20;

    uint32_t slotOf(const uint32_t* block) const {
        // As in the cache of decoded zones: the multiplication spreads the
        // address bits that differ over its high half.
        const auto address = reinterpret_cast<uintptr_t>(block) >> 3;
        const auto mixed = static_cast<uint32_t>((address * 0x9e3779b97f4a7c15ull) >> 32);
        return static_cast<uint32_t>((uint64_t{mixed} * slotCount) >> 32);
    }

    uint32_t dimension = 0;
    uint32_t slotCount = 0;
    std::unique_ptr<const uint32_t*[]> keys;
    std::unique_ptr<dbm_bound_t[]> rows;
};

}  // namespace storage

#endif
