/*
 * Keeps reference-counted items in hash buckets for the stores built on it. A new zone goes
 * through makeRoom and then link, which starts it at one reference; an equal zone found in a chain
 * goes through share instead. A release runs either unreference or its two halves, retire and
 * unlinkRetired.
 */
#include "verifier/storage/abstract_zone_storage.h"

#include <algorithm>

#include "base/hash.h"

namespace storage {

namespace {
constexpr uint32_t kInitialMask = 0xff;
// From this table size on, the hash bits of the counter words split buckets.
constexpr uint32_t kCounterWordMask = 0xffff;
constexpr uint32_t kLargestMask = 0x3ffffff;
}  // namespace

AbstractZoneStorage::AbstractZoneStorage(DataAllocator* allocator, bool halfLoad)
    : allocator(allocator),
      mask(kInitialMask),
      loadShift(halfLoad ? 1 : 0),
      buckets(new Item*[kInitialMask + 1]) {
    std::fill_n(buckets, mask + 1, nullptr);
}

AbstractZoneStorage::~AbstractZoneStorage() {
    delete[] buckets;
}

void AbstractZoneStorage::clear() {
    count = 0;
    std::fill_n(buckets, static_cast<uint64_t>(mask) + 1, nullptr);
}

ZoneHandle AbstractZoneStorage::share(Item* item) {
    // Stopping at 0xffff keeps the increment from carrying into the hash bits above the count.
    if ((item->hash & 0xffff) != kSaturated) ++item->hash;
    return handleOf(item);
}

void AbstractZoneStorage::makeRoom() {
    // With mask 255 the table grows for the 256th item, or for the 128th at half load.
    if (count + 1 > (mask >> loadShift) && growable) grow();
}

ZoneHandle AbstractZoneStorage::link(Item* item, uint32_t hash) {
    item->hash = keyOf(hash) | 1;
    item->lowHash = hash & 0xffff;
    Item** head = &buckets[hash & mask];
    item->back = head;
    item->next = *head;
    if (*head != nullptr) (*head)->back = &item->next;
    *head = item;
    ++count;
    return handleOf(item);
}

void AbstractZoneStorage::grow() {
    if (mask >= kCounterWordMask) {
        base_rehash_dlist(buckets, mask);
    } else {
        base_rehash_dlist(buckets, mask, [](const Item* item) {
            return keyOf(item->hash) | (item->lowHash & kLowHash);
        });
    }
    growable = mask < kLargestMask;
}

bool AbstractZoneStorage::unreference(Item* item) {
    if (!retire(item)) return false;
    unlinkRetired(item);
    return true;
}

bool AbstractZoneStorage::retire(Item* item) {
    const uint32_t references = item->hash & 0xffff;
    if (references == kSaturated) return false;
    --item->hash;
    if (references != 1) return false;
    --count;
    return true;
}

// back points at whichever pointer leads here, bucket head or a neighbour's next, so the first
// item needs no special case.
void AbstractZoneStorage::unlinkRetired(Item* item) {
    *item->back = item->next;
    if (item->next != nullptr) item->next->back = item->back;
}

}  // namespace storage
