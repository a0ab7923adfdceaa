#ifndef TESSEL_VERIFIER_STORAGE_DECODED_ZONE_CACHE_H
#define TESSEL_VERIFIER_STORAGE_DECODED_ZONE_CACHE_H

// The closed matrices of a few stored zones, found by the address of their
// stored block. A new state is compared with the stored zones of its
// discrete part, and the states a search meets one after another keep
// landing on the same few: holding their closed form spares most of the
// decoding (a closure) that an exact comparison with a minimal graph needs.
//
// Slots are grouped in sets of four, least recently used first out. The
// matrices of all slots together take room for 1024 zones of the dimension,
// but at least 1.5 MiB and at most 12 MiB: a large dimension gets fewer slots,
// though never so few that the zones compared one after another keep
// pushing each other out, as decoding costs more than the room. A block
// must be forgotten before its memory can hold another one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dbm/bound.h"

namespace storage {

class DecodedZoneCache {
  public:
    // The closed matrix held for the block, or null. In the header: it is
    // on the path of every comparison with a stored zone, and a call
    // costs as much as the hit at the front.
    const dbm_bound_t* find(const uint32_t* block) {
        if (setCount == 0) return nullptr;
        const uint32_t set = setOf(block);
        const uint32_t first = set * kWays;
        // Most finds hit the front, which needs no reordering.
        if (keys[first] != block) {
            uint32_t way = 1;
            while (keys[first + way] != block) {
                if (++way == kWays) return nullptr;
            }
            touch(set, way);
        }
        return &matrices[static_cast<size_t>(first + slots[first]) * matrixWords];
    }
    // A slot for the block's closed matrix of dimension n, which the caller
    // writes at once: the block's own slot, or the set's least recently used
    // one. Another dimension empties the cache first.
    dbm_bound_t* insert(const uint32_t* block, uint32_t n);
    // Drops what is held for the block, if anything.
    void forget(const uint32_t* block);
    // Makes what is held for the block, if anything, the first its set
    // gives up.
    void demote(const uint32_t* block);
    void clear();

  private:
    static constexpr uint32_t kWays = 4;
    static constexpr uint64_t kZones = 2048;
    static constexpr uint64_t kLeastBytes = uint64_t{3} << 19;
    static constexpr uint64_t kMostBytes = uint64_t{12} << 20;

    uint32_t setOf(const uint32_t* block) const {
        // Blocks are at least two words apart; the multiplication spreads
        // the address bits that differ over its high half, which scales to
        // a set.
        const auto address = reinterpret_cast<uintptr_t>(block) >> 3;
        const auto mixed = static_cast<uint32_t>((address * 0x9e3779b97f4a7c15ull) >> 32);
        return static_cast<uint32_t>((uint64_t{mixed} * setCount) >> 32);
    }
    // Moves slot `way` of the set to the front (most recently used).
    void touch(uint32_t set, uint32_t way);
    // Moves the block's slot, if it has one, to the back (least recently
    // used); false where it has none.
    bool moveToBack(const uint32_t* block);

    uint32_t dimension = 0;
    // dimension * dimension.
    size_t matrixWords = 0;
    uint32_t setCount = 0;
    // Per set, kWays keys in order of use, most recent first.
    std::unique_ptr<const uint32_t*[]> keys;
    // Per set, the matrix index of each key's slot.
    std::unique_ptr<uint8_t[]> slots;
    std::unique_ptr<dbm_bound_t[]> matrices;
};

}  // namespace storage

#endif
