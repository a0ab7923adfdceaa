/*
 * Stores each integer vector once in a chained hash table and names it by a small number instead
 * of a pointer. Storing searches the bucket of the caller's hash and returns the handle of an
 * equal item, or inserts a new one; reading goes from the handle through the items table to the
 * payload. The signed operations forward to the unsigned ones, and the masked ones gather or
 * scatter the selected elements through the shared scratch vector around a signed call. That
 * scratch is overwritten by each such call, so one store cannot serve two of them at once.
 */
#include "verifier/storage/copy_int_storage.h"

#include <algorithm>
#include <bit>
#include <new>

#include "base/hash.h"
#include "base/word_array.h"
#include "verifier/storage/word_copy.h"

namespace storage {

namespace {

constexpr uint32_t kInitialMask = 0xff;
// From this table size on, the hash bits of the item words split buckets.
constexpr uint32_t kItemWordMask = 0xffff;
constexpr uint32_t kLargestMask = 0x3ffffff;
constexpr uint32_t kLongCount = 0x8000;
// Item numbers must leave the two low bits of a handle free.
constexpr uint32_t kMostItems = 0x3fffffff;

// With hash 0xabcd1234, 5 values give 0xabcd0005, while 40000 values give 0xabcd8000 and the real
// count goes into the payload.
uint32_t itemWord(uint32_t n, uint32_t hash) {
    return (hash & 0xffff0000u) | (n < kLongCount ? n : kLongCount);
}

}  // namespace

CopyIntStorage::CopyIntStorage(DataAllocator* allocator, bool halfLoad)
    : DiscreteStorage(allocator),
      mask(kInitialMask),
      loadShift(halfLoad ? 1 : 0),
      buckets(new Item*[kInitialMask + 1]) {
    std::fill_n(buckets, mask + 1, nullptr);
}

CopyIntStorage::~CopyIntStorage() {
    delete[] buckets;
}

// Only the table is emptied. The item list keeps its length, so later items get new numbers and
// number - 1 still finds their place.
void CopyIntStorage::clear() {
    count = 0;
    std::fill_n(buckets, static_cast<uint64_t>(mask) + 1, nullptr);
}

CopyIntStorage::Item* CopyIntStorage::insert(uint32_t word, uint32_t hash, uint32_t words) {
    // The highest number, 0x3fffffff, gives the handle 0xfffffffc; one more would shift out to 0,
    // the empty vector.
    if (items.size() >= kMostItems) throw std::bad_alloc();
    // Room first, so that a failure leaves no item half inserted.
    if (items.size() == items.capacity()) items.reserve(2 * items.size() + 1024);
    // Taken before grow can change the mask, so that the room reserved and the push below agree.
    const bool small = mask < kItemWordMask;
    if (small && lowHashes.size() == lowHashes.capacity()) {
        lowHashes.reserve(2 * lowHashes.size() + 256);
    }
    auto* item = reinterpret_cast<Item*>(allocateEven(*allocator, kItemWords + words));
    item->hash = word;
    // Numbers start at 1, which makes 4 the first handle and leaves 0 to the empty vector.
    item->id = static_cast<uint32_t>(items.size()) + 1;
    items.push_back(item);
    if (small) lowHashes.push_back(static_cast<uint16_t>(hash));
    Item** head = &buckets[hash & mask];
    item->next = *head;
    *head = item;
    ++count;
    // With mask 0xff the table grows at the 256th item, or at the 128th under half load. Once
    // growable is false the chains just get longer.
    if (count > (mask >> loadShift) && growable) grow();
    return item;
}

void CopyIntStorage::grow() {
    if (mask >= kItemWordMask) {
        base_rehash_slist(buckets, mask);
    } else {
        // Splitting a small table needs hash bits below 16, which the item word has given up to
        // the count. The full hash is put together again: 0xabcd0005 and the low half 0x1234 give
        // 0xabcd1234.
        base_rehash_slist(buckets, mask, [this](const Item* item) {
            return (item->hash & 0xffff0000u) | lowHashes[item->id - 1];
        });
        // From here on splits use only bits 16 and up, so the low halves are done with. Swapping
        // with an empty vector gives their memory back, which clear() would not.
        if (mask >= kItemWordMask) std::vector<uint16_t>().swap(lowHashes);
    }
    growable = mask < kLargestMask;
}

// Equal vectors share a handle only if they come with equal hashes, since just one bucket is
// searched and the high hash bits must match as well.
DiscreteHandle CopyIntStorage::storeUnsigned(const uint32_t* values, uint32_t n, uint32_t hash) {
    if (n == 0) return 0;
    const uint32_t word = itemWord(n, hash);
    const uint32_t skip = n < kLongCount ? 0 : 1;
    for (Item* item = chain(hash); item != nullptr; item = item->next) {
        const uint32_t* stored = payload(item);
        // All long vectors have the same count field, so the stored count is checked before the
        // values; otherwise the comparison could run past the end of a shorter item.
        if (item->hash == word && (skip == 0 || stored[0] == n) &&
            base_words_equal(values, stored + skip, n)) {
            return handleOf(item);
        }
    }
    Item* item = insert(word, hash, n + skip);
    uint32_t* stored = payload(item);
    if (skip != 0) stored[0] = n;
    copyWords(stored + skip, values, n);
    return handleOf(item);
}

uint32_t CopyIntStorage::readUnsigned(uint32_t* out, DiscreteHandle handle) {
    // Handle 0 has no item; looking it up would index the items table at -1.
    if (handle == 0) return 0;
    const uint32_t n = length(handle);
    const uint32_t* stored = payload(itemOf(handle));
    copyWords(out, stored + (n < kLongCount ? 0 : 1), n);
    return n;
}

bool CopyIntStorage::equalsUnsigned(const uint32_t* values, uint32_t n, DiscreteHandle handle) {
    if (handle == 0) return n == 0;
    if (length(handle) != n) return false;
    const uint32_t* stored = payload(itemOf(handle));
    return base_words_equal(values, stored + (n < kLongCount ? 0 : 1), n);
}

uint32_t CopyIntStorage::length(DiscreteHandle handle) {
    if (handle == 0) return 0;
    Item* item = itemOf(handle);
    const uint32_t n = item->hash & 0xffff;
    return n < kLongCount ? n : payload(item)[0];
}

uint32_t CopyIntStorage::readSigned(int32_t* out, DiscreteHandle handle) {
    return readUnsigned(reinterpret_cast<uint32_t*>(out), handle);
}

DiscreteHandle CopyIntStorage::storeSigned(const int32_t* values, uint32_t n, uint32_t hash) {
    return storeUnsigned(reinterpret_cast<const uint32_t*>(values), n, hash);
}

bool CopyIntStorage::equalsSigned(const int32_t* values, uint32_t n, DiscreteHandle handle) {
    return equalsUnsigned(reinterpret_cast<const uint32_t*>(values), n, handle);
}

// Each stored value is an index into records, and the chain starting there may fill the slots of
// several processes.
void CopyIntStorage::readLocations(const DiscreteRecord** out, const DiscreteRecord* records,
                                   DiscreteHandle handle) {
    const uint32_t n = length(handle);
    if (selected.size() < n) selected.resize(n);
    auto* values = reinterpret_cast<uint32_t*>(selected.data());
    readUnsigned(values, handle);
    for (uint32_t k = 0; k < n; ++k) {
        for (const DiscreteRecord* record = &records[values[k]]; record != nullptr;
             record = record->next) {
            out[record->process] = record;
        }
    }
}

uint32_t CopyIntStorage::gather(const int32_t* array, uint32_t length, const uint32_t* mask,
                                uint32_t maskWords) {
    if (selected.size() < length) selected.resize(length);
    uint32_t n = 0;
    for (uint32_t w = 0; w < maskWords; ++w) {
        // Clearing the lowest set bit each round visits positions in ascending order: mask[1] =
        // 0b101 yields 32, then 34.
        for (uint32_t bits = mask[w]; bits != 0; bits &= bits - 1) {
            const uint32_t position = 32 * w + static_cast<uint32_t>(std::countr_zero(bits));
            // Later bits only lie further out, so nothing selected is missed, and n cannot exceed
            // the length reserved above.
            if (position >= length) break;
            selected[n++] = array[position];
        }
    }
    return n;
}

void CopyIntStorage::scatter(int32_t* array, uint32_t length, const uint32_t* mask,
                             const int32_t* values, uint32_t n) {
    uint32_t k = 0;
    for (uint32_t w = 0; w < maskWordsFor(length) && k < n; ++w) {
        for (uint32_t bits = mask[w]; bits != 0 && k < n; bits &= bits - 1) {
            const uint32_t position = 32 * w + static_cast<uint32_t>(std::countr_zero(bits));
            if (position >= length) break;
            array[position] = values[k++];
        }
    }
}

uint32_t CopyIntStorage::readMasked(int32_t* array, uint32_t length, DiscreteHandle handle,
                                    const uint32_t* mask) {
    // Positions outside the mask, or beyond the stored values, read as 0, and so does the whole
    // array for handle 0.
    zeroWords(array, length);
    if (handle == 0) return 0;
    const uint32_t n = this->length(handle);
    if (selected.size() < n) selected.resize(n);
    // A virtual call, as in the other masked operations, so a derived store decodes its own handle
    // forms here.
    readSigned(selected.data(), handle);
    scatter(array, length, mask, selected.data(), n);
    return n;
}

DiscreteHandle CopyIntStorage::storeMasked(const int32_t* array, uint32_t length,
                                           const uint32_t* mask, uint32_t maskWords,
                                           uint32_t hash) {
    const uint32_t n = gather(array, length, mask, maskWords);
    return storeSigned(selected.data(), n, hash);
}

bool CopyIntStorage::equalsMasked(const int32_t* array, uint32_t length, DiscreteHandle handle,
                                  const uint32_t* mask, uint32_t maskWords) {
    const uint32_t n = gather(array, length, mask, maskWords);
    return equalsSigned(selected.data(), n, handle);
}

}  // namespace storage
