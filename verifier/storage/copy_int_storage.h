#ifndef TESSEL_VERIFIER_STORAGE_COPY_INT_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_COPY_INT_STORAGE_H

// Every distinct vector as a plain copy in a hash table. The signed and the
// unsigned operations are the same here.
//
// A handle is the item's number shifted left by two (its two low bits 0, as
// the compressed store's block handles need), never an address. An item
// holds its table link, an item word (the high 16 bits of the caller's hash
// over the count, or 0x8000 for counts from 0x8000 up, which then follow in
// a word of their own) and the values.
//
// The table starts small, so that a store that takes a few vectors costs
// what they cost. Growth splits buckets by the hash bits the items keep,
// which are enough from 2^16 buckets on; below that the low halves of the
// items' hashes wait beside them.

#include <cstdint>
#include <vector>

#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/pool_words.h"

namespace storage {

class CopyIntStorage : public DiscreteStorage {
  public:
    CopyIntStorage(DataAllocator* allocator, bool halfLoad);
    ~CopyIntStorage() override;

    void readLocations(const DiscreteRecord** out, const DiscreteRecord* records,
                       DiscreteHandle handle) override;
    uint32_t readUnsigned(uint32_t* out, DiscreteHandle handle) override;
    DiscreteHandle storeUnsigned(const uint32_t* values, uint32_t n, uint32_t hash) override;
    bool equalsUnsigned(const uint32_t* values, uint32_t n, DiscreteHandle handle) override;
    uint32_t readSigned(int32_t* out, DiscreteHandle handle) override;
    DiscreteHandle storeSigned(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equalsSigned(const int32_t* values, uint32_t n, DiscreteHandle handle) override;
    uint32_t readMasked(int32_t* array, uint32_t length, DiscreteHandle handle,
                        const uint32_t* mask) override;
    DiscreteHandle storeMasked(const int32_t* array, uint32_t length, const uint32_t* mask,
                               uint32_t maskWords, uint32_t hash) override;
    bool equalsMasked(const int32_t* array, uint32_t length, DiscreteHandle handle,
                      const uint32_t* mask, uint32_t maskWords) override;
    void clear() override;
    void release(DiscreteHandle handle) override { (void)handle; }
    uint32_t length(DiscreteHandle handle) override;

    uint32_t itemCount() const { return count; }
    uint32_t bucketMask() const { return mask; }

  protected:
    // `hash` is the item word (or block header) that the table splits by.
    struct Item {
        Item* next;
        uint32_t hash;
        uint32_t id;
    };
    static constexpr uint32_t kItemWords = wordsOf<Item>();

    static uint32_t* payload(Item* item) { return reinterpret_cast<uint32_t*>(item) + kItemWords; }
    static DiscreteHandle handleOf(const Item* item) { return item->id << 2; }
    Item* itemOf(DiscreteHandle handle) const { return items[(handle >> 2) - 1]; }

  public:
    void prefetch(DiscreteHandle handle, bool block) const override {
        // Handles with low bits hold their values themselves.
        if (handle == 0 || (handle & 3) != 0) return;
        if (block) {
            __builtin_prefetch(itemOf(handle));
        } else {
            __builtin_prefetch(&items[(handle >> 2) - 1]);
        }
    }

  protected:
    Item* chain(uint32_t hash) const { return buckets[hash & mask]; }
    // A new item with the given item word and room for `words` payload words,
    // linked at the head of its bucket; the caller fills the payload.
    Item* insert(uint32_t word, uint32_t hash, uint32_t words);

    // Copies the selected elements of array[0..length) into `selected` and
    // returns their number.
    uint32_t gather(const int32_t* array, uint32_t length, const uint32_t* mask,
                    uint32_t maskWords);
    // Writes values[0..n) to the selected positions of array[0..length), as
    // far as both go.
    static void scatter(int32_t* array, uint32_t length, const uint32_t* mask,
                        const int32_t* values, uint32_t n);
    static uint32_t maskWordsFor(uint32_t length) { return (length + 31) / 32; }

    // Scratch of the masked operations; only grows.
    std::vector<int32_t> selected;

  private:
    void grow();

    uint32_t count = 0;
    uint32_t mask;
    uint32_t loadShift;
    bool growable = true;
    Item** buckets;
    // Item by number - 1.
    std::vector<Item*> items;
    // The low 16 bits of the hashes of the first items, by number - 1, while
    // the table has fewer buckets than the item words' hash bits reach.
    std::vector<uint16_t> lowHashes;
};

}  // namespace storage

#endif
