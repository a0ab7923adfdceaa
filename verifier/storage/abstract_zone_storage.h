#ifndef TESSEL_VERIFIER_STORAGE_ABSTRACT_ZONE_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_ABSTRACT_ZONE_STORAGE_H

// The hash table shared by the zone stores. Items are doubly linked so that a
// release unlinks its item without walking the chain, and carry a counter
// word: the high 16 bits of the caller's hash over a 16-bit reference count,
// which saturates at 0xffff (the item then stays for good). The table starts
// small; until it has 2^16 buckets, which the counter words' hash bits
// split, it grows by the low half of the hash that each item keeps beside.

#include <cstdint>

#include "base/data_allocator.h"
#include "verifier/storage/pool_words.h"
#include "verifier/storage/zone_storage.h"

namespace storage {

class AbstractZoneStorage : public ZoneStorage {
  public:
    AbstractZoneStorage(DataAllocator* allocator, bool halfLoad);
    AbstractZoneStorage(const AbstractZoneStorage&) = delete;
    AbstractZoneStorage& operator=(const AbstractZoneStorage&) = delete;
    ~AbstractZoneStorage() override;

    void clear() override;
    void prefetch(uint32_t hash, bool head) const override {
        if (head) {
            __builtin_prefetch(buckets[hash & mask]);
        } else {
            __builtin_prefetch(&buckets[hash & mask]);
        }
    }

    uint32_t hashOf(ZoneHandle handle) const override {
        const Item* item = itemOf(handle);
        return keyOf(item->hash) | (item->lowHash & kLowHash);
    }

    uint32_t itemCount() const { return count; }
    uint32_t bucketMask() const { return mask; }
    // The reference count of a stored zone (0xffff when saturated).
    static uint32_t referenceCount(ZoneHandle handle) { return itemOf(handle)->hash & 0xffff; }

  protected:
    // Header in front of every stored form; `hash` is the counter word.
    struct Item {
        Item* next;
        Item** back;
        uint32_t hash;
        // The low 16 bits of the hash; the bits above are the store's own
        // (kLowHash masks them off).
        uint32_t lowHash;
    };
    static constexpr uint32_t kItemWords = wordsOf<Item>();
    static constexpr uint32_t kSaturated = 0xffff;
    static constexpr uint32_t kLowHash = 0xffff;

    static Item* itemOf(ZoneHandle handle) { return reinterpret_cast<Item*>(handle - kItemWords); }
    static ZoneHandle handleOf(Item* item) {
        return reinterpret_cast<uint32_t*>(item) + kItemWords;
    }
    static uint32_t keyOf(uint32_t hash) { return hash & 0xffff0000u; }

    Item* chain(uint32_t hash) const { return buckets[hash & mask]; }
    // One more reference to an item found equal.
    static ZoneHandle share(Item* item);
    // Grows the table when one more item makes it due. Called before the
    // new item is allocated: a store that fails leaves nothing behind.
    // (Chains are only searched for an equal zone, so growing before the
    // item is linked rather than after changes nothing that matters.)
    void makeRoom();
    // Counter word from the hash, and links the item at the head of its
    // bucket, where makeRoom made room.
    ZoneHandle link(Item* item, uint32_t hash);
    // Drops one reference; true when the item was unlinked and its words
    // must go back to the allocator.
    bool unreference(Item* item);
    // Drops one reference; true when none is left, the item then staying
    // linked, found by equal zones but not counted, until unlinkRetired
    // takes it out or a share after revive takes it back.
    bool retire(Item* item);
    void unlinkRetired(Item* item);
    void revive() { ++count; }

    DataAllocator* allocator;

  private:
    void grow();

    uint32_t count = 0;
    uint32_t mask;
    uint32_t loadShift;
    bool growable = true;
    Item** buckets;
};

}  // namespace storage

#endif
