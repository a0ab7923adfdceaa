#include "verifier/storage/abstract_zone_storage.h"

#include <algorithm>

#include "base/hash.h"

namespace storage {

namespace {
constexpr uint32_t kLargestMask = 0x3ffffff;
}

AbstractZoneStorage::AbstractZoneStorage(DataAllocator* allocator, bool halfLoad)
    : allocator(allocator), loadShift(halfLoad ? 1 : 0), buckets(new Item*[mask + 1]) {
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
    if ((item->hash & 0xffff) != kSaturated) ++item->hash;
    return handleOf(item);
}

ZoneHandle AbstractZoneStorage::link(Item* item, uint32_t hash) {
    item->hash = keyOf(hash) | 1;
    Item** head = &buckets[hash & mask];
    item->back = head;
    item->next = *head;
    if (*head != nullptr) (*head)->back = &item->next;
    *head = item;
    ++count;
    if (count > (mask >> loadShift) && growable) {
        base_rehash_dlist(buckets, mask);
        growable = mask < kLargestMask;
    }
    return handleOf(item);
}

bool AbstractZoneStorage::unreference(Item* item) {
    const uint32_t references = item->hash & 0xffff;
    if (references == kSaturated) return false;
    --item->hash;
    if (references != 1) return false;
    *item->back = item->next;
    if (item->next != nullptr) item->next->back = item->back;
    --count;
    return true;
}

}  // namespace storage
