#ifndef TESSEL_VERIFIER_STORAGE_COMPRESS_INT_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_COMPRESS_INT_STORAGE_H

// Vectors as small as most discrete parts are (a few small counters, flags
// and locations) live in the handle word itself; all others are bit-packed,
// as values or as differences, into blocks kept in the table of the plain
// store. The two low bits of a handle give its form:
//
//   0 (handle 0)  the empty vector
//   00            a block: the item number shifted left by two
//   01            all values equal: bits 2-30 the count; bit 31 set (signed
//                 only) when every value is -1, else every value is 0
//   10            inline values: bits 2-3 k, fields of 2^k bits; bits 4 to
//                 8 - k the count; the fields from bit 9 - k, first value
//                 lowest. A count of 0 is a single value in bits 6-31 (k = 3).
//   11            inline differences (unsigned only): as 10, each field the
//                 difference to the previous value (the first to 0)
//
// A block's header word holds the width code d (fields of 2^d bits, bits
// 0-2), the long flag (bit 3: the count follows in a word of its own), the
// differences flag (bit 4, unsigned only), the count when below 2048 (bits
// 5-15) and the high 16 bits of the hash. Fields never straddle a word; at
// width 32 the words are the values themselves, differences flag or not.
// Signed fields read back sign-extended, unsigned ones zero-extended.

#include <cstdint>
#include <vector>

#include "verifier/storage/copy_int_storage.h"

namespace storage {

class CompressIntStorage : public CopyIntStorage {
  public:
    using CopyIntStorage::CopyIntStorage;

    uint32_t readUnsigned(uint32_t* out, DiscreteHandle handle) override;
    DiscreteHandle storeUnsigned(const uint32_t* values, uint32_t n, uint32_t hash) override;
    bool equalsUnsigned(const uint32_t* values, uint32_t n, DiscreteHandle handle) override;
    uint32_t readSigned(int32_t* out, DiscreteHandle handle) override;
    DiscreteHandle storeSigned(const int32_t* values, uint32_t n, uint32_t hash) override;
    bool equalsSigned(const int32_t* values, uint32_t n, DiscreteHandle handle) override;
    // The form is chosen from the bits of the whole array, which never gives
    // fields too narrow for the selected elements.
    DiscreteHandle storeMasked(const int32_t* array, uint32_t length, const uint32_t* mask,
                               uint32_t maskWords, uint32_t hash) override;
    uint32_t length(DiscreteHandle handle) override;

    // The width code of a block handle (tests and statistics).
    uint32_t blockWidthCode(DiscreteHandle handle) const { return itemOf(handle)->hash & 7; }
    bool blockIsLong(DiscreteHandle handle) const { return (itemOf(handle)->hash & 8) != 0; }

  private:
    // Form choice of the signed and masked stores, from the AND, the OR and
    // the magnitude bits of the values that decide it.
    DiscreteHandle encodeSigned(const int32_t* values, uint32_t n, uint32_t all, uint32_t any,
                                uint32_t magnitude, uint32_t hash);
    DiscreteHandle storeBlock(const uint32_t* values, uint32_t n, uint32_t code, bool differences,
                              uint32_t hash);
    // Calls visit(k, value) for each value k of the handle until a call
    // returns false; false then.
    template <bool Signed, typename Visit>
    bool visit(DiscreteHandle handle, Visit&& visit) const;

    // The packed words of the block being stored; only grows.
    std::vector<uint32_t> packed;
};

}  // namespace storage

#endif
