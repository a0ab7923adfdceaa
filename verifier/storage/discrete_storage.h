#ifndef TESSEL_VERIFIER_STORAGE_DISCRETE_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_DISCRETE_STORAGE_H

// Hash-consed storage of the discrete parts of stored states: location
// vectors, variable values, meta-variable values. Storing a vector returns a
// 32-bit handle, and storing the same values again returns the same handle;
// handle 0 is the empty vector. A handle is read and compared with the
// signedness it was stored with. Vectors live as long as the allocator:
// release and clear never give memory back.
//
// The caller supplies the hash of every vector (base_quick_hash_words: the
// stores are never walked in bucket order): the bucket comes from its low
// bits and its high 16 bits are kept, so equal values must always come with
// equal hashes.
//
// Masks select array elements: bit i of mask word w selects element 32 w + i.

#include <cstdint>

#include "base/data_allocator.h"

namespace storage {

using DiscreteHandle = uint32_t;

// A record that readLocations decodes into: its process index and the next
// record that belongs to the same stored value.
struct DiscreteRecord {
    uint32_t process;
    const DiscreteRecord* next;
};

class DiscreteStorage {
  public:
    explicit DiscreteStorage(DataAllocator* allocator) : allocator(allocator) {}
    DiscreteStorage(const DiscreteStorage&) = delete;
    DiscreteStorage& operator=(const DiscreteStorage&) = delete;
    virtual ~DiscreteStorage() = default;

    // For each stored value v, records[v] and every record linked from it are
    // written to out at their process index.
    virtual void readLocations(const DiscreteRecord** out, const DiscreteRecord* records,
                               DiscreteHandle handle) = 0;
    // Write the values to out and return their count.
    virtual uint32_t readUnsigned(uint32_t* out, DiscreteHandle handle) = 0;
    virtual DiscreteHandle storeUnsigned(const uint32_t* values, uint32_t n, uint32_t hash) = 0;
    virtual bool equalsUnsigned(const uint32_t* values, uint32_t n, DiscreteHandle handle) = 0;
    virtual uint32_t readSigned(int32_t* out, DiscreteHandle handle) = 0;
    virtual DiscreteHandle storeSigned(const int32_t* values, uint32_t n, uint32_t hash) = 0;
    virtual bool equalsSigned(const int32_t* values, uint32_t n, DiscreteHandle handle) = 0;
    // Fills array[0..length) with 0, then the selected positions with the
    // stored values in order; returns the stored count.
    virtual uint32_t readMasked(int32_t* array, uint32_t length, DiscreteHandle handle,
                                const uint32_t* mask) = 0;
    // The handle of the selected elements of array[0..length), in order.
    virtual DiscreteHandle storeMasked(const int32_t* array, uint32_t length, const uint32_t* mask,
                                       uint32_t maskWords, uint32_t hash) = 0;
    virtual bool equalsMasked(const int32_t* array, uint32_t length, DiscreteHandle handle,
                              const uint32_t* mask, uint32_t maskWords) = 0;
    // Forgets every item; the memory stays with the allocator.
    virtual void clear() = 0;
    virtual void release(DiscreteHandle handle) = 0;
    virtual uint32_t length(DiscreteHandle handle) = 0;
    // Brings the record that finds a handle's block nearer, or (block) the
    // block itself once that record is near.
    virtual void prefetch(DiscreteHandle /*handle*/, bool /*block*/) const {}

    // Type 0 plain copies, 1 compressed; any other type is 0. With halfLoad
    // the table grows at one item per two buckets, otherwise at one per
    // bucket.
    static DiscreteStorage* create(DataAllocator* allocator, bool halfLoad, uint32_t type);
    static const char* typeName(uint32_t type);

  protected:
    DataAllocator* allocator;
};

}  // namespace storage

#endif
