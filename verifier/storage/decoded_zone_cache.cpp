#include "verifier/storage/decoded_zone_cache.h"

#include <algorithm>
#include <utility>

namespace storage {

// Out of line: find, on the path of every comparison with a stored zone,
// stays small for the hits at the front, which never reorder.
__attribute__((noinline)) void DecodedZoneCache::touch(uint32_t set, uint32_t way) {
    // The ways before it move back by one; most finds hit the front.
    const uint32_t** key = &keys[set * kWays];
    uint8_t* slot = &slots[set * kWays];
    const uint32_t* touched = key[way];
    const uint8_t touchedSlot = slot[way];
    for (; way > 0; --way) {
        key[way] = key[way - 1];
        slot[way] = slot[way - 1];
    }
    key[0] = touched;
    slot[0] = touchedSlot;
}

dbm_bound_t* DecodedZoneCache::insert(const uint32_t* block, uint32_t n) {
    if (n != dimension) {
        // In 64 bits: the bytes of a set of large matrices would wrap (to 0
        // at n = 16384).
        const uint64_t zoneBytes = uint64_t{n} * n * sizeof(dbm_bound_t);
        const uint64_t budget = std::clamp(kZones * zoneBytes, kLeastBytes, kMostBytes);
        const auto sets =
            static_cast<uint32_t>(std::max<uint64_t>(1, budget / (kWays * zoneBytes)));
        // Everything is allocated before anything changes: a failed
        // allocation leaves the cache as it was.
        std::unique_ptr<const uint32_t*[]> newKeys(new const uint32_t*[sets * kWays]);
        std::unique_ptr<uint8_t[]> newSlots(new uint8_t[sets * kWays]);
        std::unique_ptr<dbm_bound_t[]> newMatrices(
            new dbm_bound_t[static_cast<size_t>(sets) * kWays * n * n]);
        setCount = sets;
        dimension = n;
        matrixWords = n * n;
        keys = std::move(newKeys);
        slots = std::move(newSlots);
        matrices = std::move(newMatrices);
        clear();
    }
    const uint32_t set = setOf(block);
    // The block's own slot when it has one, else the least recently used.
    uint32_t way = kWays - 1;
    for (uint32_t k = 0; k < kWays; ++k) {
        if (keys[set * kWays + k] == block) way = k;
    }
    touch(set, way);
    keys[set * kWays] = block;
    return &matrices[static_cast<size_t>(set * kWays + slots[set * kWays]) * n * n];
}

void DecodedZoneCache::forget(const uint32_t* block) {
    // Its slot becomes the least recently used one, with no block.
    if (moveToBack(block)) keys[setOf(block) * kWays + kWays - 1] = nullptr;
}

void DecodedZoneCache::demote(const uint32_t* block) {
    moveToBack(block);
}

bool DecodedZoneCache::moveToBack(const uint32_t* block) {
    if (setCount == 0) return false;
    const uint32_t set = setOf(block);
    const uint32_t** key = &keys[set * kWays];
    uint8_t* slot = &slots[set * kWays];
    for (uint32_t way = 0; way < kWays; ++way) {
        if (key[way] != block) continue;
        std::rotate(key + way, key + way + 1, key + kWays);
        std::rotate(slot + way, slot + way + 1, slot + kWays);
        return true;
    }
    return false;
}

void DecodedZoneCache::clear() {
    for (uint32_t i = 0; i < setCount * kWays; ++i) {
        keys[i] = nullptr;
        slots[i] = static_cast<uint8_t>(i % kWays);
    }
}

}  // namespace storage
