/*
 * Turns integer lists into one-word handles and back. The store methods OR the values together to
 * find the field width, then choose a form: short lists of small values go into the handle itself,
 * others into a block that storeBlock packs and shares. The low two bits of a handle tell the
 * form, and visit decodes them all for the read and equality methods. Neither handle nor block
 * records signedness, so a list must be read as it was stored.
 */
#include "verifier/storage/compress_int_storage.h"

#include "base/word_array.h"
#include "verifier/storage/word_copy.h"

namespace storage {

namespace {

// With one-bit fields the tag, width code and count take 9 bits of the handle, which leaves 23.
constexpr uint32_t kMaxInline = 23;
constexpr uint32_t kLongCount = 2048;
constexpr uint32_t kWord = 5;  // the width code of whole words

constexpr uint32_t kAllEqual = 1;
constexpr uint32_t kInline = 2;
constexpr uint32_t kInlineDifferences = 3;
// The inline tag with width code 3 and a count of zero, which no inline list has, so it marks a
// lone value in the upper 26 bits.
constexpr uint32_t kSingleTag = 0xe;

// Code c means fields of 2^c bits. The argument is an OR of values, whose top bit is that of the
// largest, so these thresholds judge it as they would the maximum.
uint32_t unsignedWidthCode(uint32_t x) {
    if (x <= 1) return 0;
    if (x <= 3) return 1;
    if (x <= 15) return 2;
    if (x <= 0xff) return 3;
    if (x <= 0xffff) return 4;
    return kWord;
}

// Of the magnitude bits: one more bit holds the sign.
uint32_t signedWidthCode(uint32_t magnitude) {
    // For instance, -8 to 7 have magnitude bits up to 7 and get code 2, four-bit fields.
    if (magnitude <= 1) return 1;
    if (magnitude <= 7) return 2;
    if (magnitude <= 0x7f) return 3;
    if (magnitude <= 0x7fff) return 4;
    return kWord;
}

uint32_t fieldMask(uint32_t width) {
    return width >= 32 ? ~0u : (1u << width) - 1;
}

int32_t signExtend(uint32_t field, uint32_t width) {
    // Moves the field's top bit to bit 31, so the shift back copies it downwards: 0xd in 4 bits
    // becomes -3.
    const uint32_t shift = 32 - width;
    return static_cast<int32_t>(field << shift) >> shift;
}

// The value a packed field stands for: the running sum of the fields with
// differences, else the field itself, sign-extended for signed values.
template <bool Signed>
uint32_t fieldValue(uint32_t field, uint32_t width, bool differences, uint32_t& sum) {
    if (differences) return sum += field;
    if (Signed) return static_cast<uint32_t>(signExtend(field, width));
    return field;
}

// Layout from bit 0: two tag bits, two bits of width code k, 5 - k bits of count, then the fields
// from bit 9 - k. The caller must have checked that the fields fit. The list 3, 5, 8 as
// differences 3, 2, 3 with k = 1 gives 0x3b37.
uint32_t inlineHandle(const uint32_t* values, uint32_t n, uint32_t k, bool differences) {
    const uint32_t width = 1u << k;
    const uint32_t mask = fieldMask(width);
    uint32_t handle = (n << 4) | (k << 2) | (differences ? kInlineDifferences : kInline);
    uint32_t position = 9 - k;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < n; ++i, position += width) {
        const uint32_t field = differences ? values[i] - previous : values[i];
        previous = values[i];
        handle |= (field & mask) << position;
    }
    return handle;
}

uint32_t packedWords(uint32_t n, uint32_t code) {
    // Widened to 64 bits so that a large n cannot overflow in the shift; 100 fields of code 2 are
    // 400 bits, rounded up to 13 words.
    return static_cast<uint32_t>(((static_cast<uint64_t>(n) << code) + 31) / 32);
}

uint32_t blockCount(uint32_t header, const uint32_t* payload) {
    return (header & 8) != 0 ? payload[0] : (header >> 5) & 0x7ff;
}

}  // namespace

// Passes index and value to the visitor in list order and returns false as soon as the visitor
// does; the empty list gives true without a call.
template <bool Signed, typename Visit>
bool CompressIntStorage::visit(DiscreteHandle handle, Visit&& visit) const {
    if (handle == 0) return true;
    switch (handle & 3) {
        case kAllEqual: {
            const uint32_t n = (handle >> 2) & 0x1fffffff;
            // For signed lists bit 31 is the common sign: set, every value is -1, otherwise 0.
            const uint32_t value = Signed && (handle & 0x80000000u) != 0 ? ~0u : 0;
            for (uint32_t i = 0; i < n; ++i) {
                if (!visit(i, value)) return false;
            }
            return true;
        }
        case kInline:
        case kInlineDifferences: {
            const uint32_t k = (handle >> 2) & 3;
            const uint32_t n = (handle >> 4) & ((1u << (5 - k)) - 1);
            if (n == 0) {
                return visit(0, Signed ? static_cast<uint32_t>(static_cast<int32_t>(handle) >> 6)
                                       : handle >> 6);
            }
            const uint32_t width = 1u << k;
            const uint32_t mask = fieldMask(width);
            const bool differences = (handle & 1) != 0;
            uint32_t position = 9 - k;
            uint32_t sum = 0;
            for (uint32_t i = 0; i < n; ++i, position += width) {
                const uint32_t field = (handle >> position) & mask;
                if (!visit(i, fieldValue<Signed>(field, width, differences, sum))) return false;
            }
            return true;
        }
        default: {
            Item* item = itemOf(handle);
            const uint32_t header = item->hash;
            const uint32_t* words = payload(item);
            const uint32_t n = blockCount(header, words);
            if ((header & 8) != 0) ++words;
            const uint32_t code = header & 7;
            // Tested before the differences flag, because storeBlock writes whole words as plain
            // values even when that flag is set.
            if (code == kWord) {
                for (uint32_t i = 0; i < n; ++i) {
                    if (!visit(i, words[i])) return false;
                }
                return true;
            }
            // A word at a time, its fields shifted out from the lowest.
            const uint32_t width = 1u << code;
            const uint32_t mask = fieldMask(width);
            const uint32_t perWord = 32u >> code;
            const bool differences = (header & 0x10) != 0;
            uint32_t sum = 0;
            for (uint32_t i = 0; i < n; ++words) {
                uint32_t bits = *words;
                // Fields never straddle words, as their widths divide 32. Ten 8-bit fields are
                // taken as 4, 4 and 2.
                const uint32_t end = n - i > perWord ? i + perWord : n;
                if (differences) {
                    for (; i < end; ++i, bits >>= width) {
                        sum += bits & mask;
                        if (!visit(i, sum)) return false;
                    }
                } else {
                    for (; i < end; ++i, bits >>= width) {
                        if (!visit(i, fieldValue<Signed>(bits & mask, width, false, sum))) {
                            return false;
                        }
                    }
                }
            }
            return true;
        }
    }
}

uint32_t CompressIntStorage::length(DiscreteHandle handle) {
    if (handle == 0) return 0;
    switch (handle & 3) {
        case kAllEqual:
            return (handle >> 2) & 0x1fffffff;
        case kInline:
        case kInlineDifferences: {
            const uint32_t k = (handle >> 2) & 3;
            const uint32_t n = (handle >> 4) & ((1u << (5 - k)) - 1);
            return n == 0 ? 1 : n;
        }
        default: {
            Item* item = itemOf(handle);
            return blockCount(item->hash, payload(item));
        }
    }
}

// Packs into a scratch array first, since an equal list is found by comparing packed words; a new
// item is inserted only when the chain holds no match.
DiscreteHandle CompressIntStorage::storeBlock(const uint32_t* values, uint32_t n, uint32_t code,
                                              bool differences, uint32_t hash) {
    const uint32_t words = packedWords(n, code);
    if (packed.size() < words) packed.resize(words);
    uint32_t* out = packed.data();
    if (code == kWord) {
        copyWords(out, values, n);
    } else {
        // The fields are ORed in, and the unused bits of the last word must be zero for equal
        // lists to compare equal.
        zeroWords(out, words);
        const uint32_t mask = fieldMask(1u << code);
        const uint32_t perWordShift = kWord - code;
        const uint32_t perWordMask = (1u << perWordShift) - 1;
        uint32_t previous = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t field = differences ? values[i] - previous : values[i];
            previous = values[i];
            out[i >> perWordShift] |= (field & mask) << ((i & perWordMask) << code);
        }
    }

    const bool isLong = n >= kLongCount;
    // Code in bits 0 to 2, long flag in bit 3, differences flag in bit 4, count in bits 5 to 15,
    // upper hash bits above. Long blocks keep their count in the first payload word, hence the
    // extra comparison below.
    const uint32_t header =
        code | (differences ? 0x10 : 0) | (isLong ? 8 : n << 5) | (hash & 0xffff0000u);
    const uint32_t skip = isLong ? 1 : 0;
    for (Item* item = chain(hash); item != nullptr; item = item->next) {
        const uint32_t* stored = payload(item);
        if (item->hash == header && (!isLong || stored[0] == n) &&
            base_words_equal(out, stored + skip, words)) {
            return handleOf(item);
        }
    }
    Item* item = insert(header, hash, words + skip);
    uint32_t* stored = payload(item);
    if (isLong) stored[0] = n;
    copyWords(stored + skip, out, words);
    return handleOf(item);
}

DiscreteHandle CompressIntStorage::storeUnsigned(const uint32_t* values, uint32_t n,
                                                 uint32_t hash) {
    if (n == 0) return 0;
    uint32_t any = 0;
    uint32_t steps = 0;
    uint32_t previous = 0;
    // Differences wrap, so a small fall sets the high bits of steps and the plain values win: 3,
    // 5, 8 gives any 15 and steps 3, but 8, 5 gives any 13 and steps 0xfffffffd.
    for (uint32_t i = 0; i < n; ++i) {
        any |= values[i];
        steps |= values[i] - previous;
        previous = values[i];
    }
    // A tie keeps the plain values. The limits of 12, 6 and 3 values are what 24 field bits hold
    // at 2, 4 and 8 bits each.
    if (n <= kMaxInline && any <= steps) {
        if (n == 1 && any <= 0x3fffff) return (any << 6) | kSingleTag;
        if (any == 0) return (n << 2) | kAllEqual;
        if (any == 1) return inlineHandle(values, n, 0, false);
        if (any <= 3 && n <= 12) return inlineHandle(values, n, 1, false);
        if (any <= 15 && n <= 6) return inlineHandle(values, n, 2, false);
        if (any <= 0xff && n <= 3) return inlineHandle(values, n, 3, false);
    } else if (n <= kMaxInline && steps < any && steps <= 0xff) {
        if (steps == 1) return inlineHandle(values, n, 0, true);
        if (steps <= 3 && n <= 12) return inlineHandle(values, n, 1, true);
        if (steps <= 15 && n <= 6) return inlineHandle(values, n, 2, true);
        if (n <= 3) return inlineHandle(values, n, 3, true);
    }
    if (n == 1) return storeBlock(values, n, kWord, false, hash);
    if (steps < any) return storeBlock(values, n, unsignedWidthCode(steps), true, hash);
    return storeBlock(values, n, unsignedWidthCode(any), false, hash);
}

// The magnitude must cover the bits of every value, negative ones inverted; one more bit per field
// then holds the sign. Signed lists never use differences.
DiscreteHandle CompressIntStorage::encodeSigned(const int32_t* values, uint32_t n, uint32_t all,
                                                uint32_t any, uint32_t magnitude, uint32_t hash) {
    const auto* words = reinterpret_cast<const uint32_t*>(values);
    // Zero magnitude means each value is 0 or -1, and equal any and all rule out a mix. The count
    // must fit its 29 bits. Three times -1 gives 0x8000000d.
    if (magnitude == 0 && any == all && n <= 0x1fffffff) {
        return (any & 0x80000000u) | (n << 2) | kAllEqual;
    }
    if (n <= kMaxInline) {
        if (n == 1 && magnitude <= 0x1ffffff) return (words[0] << 6) | kSingleTag;
        if (magnitude == 0) return inlineHandle(words, n, 0, false);
        if (magnitude <= 1 && n <= 12) return inlineHandle(words, n, 1, false);
        if (magnitude <= 7 && n <= 6) return inlineHandle(words, n, 2, false);
        if (magnitude <= 0x7f && n <= 3) return inlineHandle(words, n, 3, false);
    }
    return storeBlock(words, n, signedWidthCode(magnitude), false, hash);
}

DiscreteHandle CompressIntStorage::storeSigned(const int32_t* values, uint32_t n, uint32_t hash) {
    if (n == 0) return 0;
    uint32_t all = ~0u;
    uint32_t any = 0;
    uint32_t magnitude = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint32_t>(values[i]);
        all &= v;
        any |= v;
        // The XOR inverts negative values only: -3 becomes 2, so it needs two bits and a sign.
        magnitude |= v ^ static_cast<uint32_t>(values[i] >> 31);
    }
    return encodeSigned(values, n, all, any, magnitude, hash);
}

DiscreteHandle CompressIntStorage::storeMasked(const int32_t* array, uint32_t length,
                                               const uint32_t* mask, uint32_t maskWords,
                                               uint32_t hash) {
    const uint32_t n = gather(array, length, mask, maskWords);
    if (n == 0) return 0;
    uint32_t all = ~0u;
    uint32_t any = 0;
    uint32_t magnitude = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const auto v = static_cast<uint32_t>(array[i]);
        all &= v;
        any |= v;
        magnitude |= v ^ static_cast<uint32_t>(array[i] >> 31);
    }
    return encodeSigned(selected.data(), n, all, any, magnitude, hash);
}

uint32_t CompressIntStorage::readUnsigned(uint32_t* out, DiscreteHandle handle) {
    visit<false>(handle, [out](uint32_t k, uint32_t value) {
        out[k] = value;
        return true;
    });
    return length(handle);
}

uint32_t CompressIntStorage::readSigned(int32_t* out, DiscreteHandle handle) {
    visit<true>(handle, [out](uint32_t k, uint32_t value) {
        out[k] = static_cast<int32_t>(value);
        return true;
    });
    return length(handle);
}

bool CompressIntStorage::equalsUnsigned(const uint32_t* values, uint32_t n, DiscreteHandle handle) {
    // Checked first so that the visitor cannot read values past n.
    if (length(handle) != n) return false;
    return visit<false>(handle,
                        [values](uint32_t k, uint32_t value) { return values[k] == value; });
}

bool CompressIntStorage::equalsSigned(const int32_t* values, uint32_t n, DiscreteHandle handle) {
    if (length(handle) != n) return false;
    // The visitor's false ends the decoding at the first mismatch.
    return visit<true>(handle, [values](uint32_t k, uint32_t value) {
        return static_cast<uint32_t>(values[k]) == value;
    });
}

}  // namespace storage
