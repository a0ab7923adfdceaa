/*
 * Exercises two ways of storing integer vectors behind 32-bit handles: one that packs values and
 * one that copies them. A test passes a vector with its hash to a store, keeps the handle, and
 * then reads it back, compares it or stores it again, expecting the same handle for the same
 * vector and hash. Short or uniform vectors can live wholly in a packed handle, while others
 * become items in a hash table that grows with its contents. The stores draw on an allocator that
 * must outlive them, so each test declares it first.
 */
#include "verifier/storage/discrete_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "base/hash.h"
#include "verifier/storage/compress_int_storage.h"
#include "verifier/storage/copy_int_storage.h"

namespace {

using storage::CompressIntStorage;
using storage::CopyIntStorage;
using storage::DiscreteHandle;
using storage::DiscreteStorage;
using Values = std::vector<int32_t>;

// The stores take the hash from the caller instead of computing it, so equal vectors must be
// hashed alike for a second store to find the first one's block.
uint32_t hashOf(const Values& values) {
    return base_hash_words(values.data(), static_cast<uint32_t>(values.size()), 0);
}

// Reading int32_t objects through their unsigned counterpart is allowed by the aliasing rules; -1
// is then seen as 0xffffffff.
const uint32_t* asUnsigned(const Values& values) {
    return reinterpret_cast<const uint32_t*>(values.data());
}

// Member order matters: both stores receive the allocator's address, and since members are
// destroyed in reverse, it goes last.
struct Fixture {
    DataAllocator allocator;
    CompressIntStorage compress{&allocator, false};
    CopyIntStorage copy{&allocator, false};

    DiscreteHandle storeUnsigned(const Values& v) {
        return compress.storeUnsigned(asUnsigned(v), static_cast<uint32_t>(v.size()), hashOf(v));
    }
    DiscreteHandle storeSigned(const Values& v) {
        return compress.storeSigned(v.data(), static_cast<uint32_t>(v.size()), hashOf(v));
    }
};

Values repeat(uint32_t n, int32_t value) {
    return Values(n, value);
}

// Gives 1, 0, 0, 1, 0, 0, ...: never all equal from two elements on, and within one bit when
// unsigned.
Values alternating(uint32_t n) {
    Values v(n);
    for (uint32_t k = 0; k < n; ++k) v[k] = static_cast<int32_t>(k % 3 == 0);
    return v;
}

// Pins the exact bits of handles that carry their vector themselves, then decodes each one again.
TEST(CompressIntStorage, InlineAndAllEqualHandles) {
    struct Case {
        const char* what;
        Values values;
        bool isSigned;
        uint32_t handle;
    };
    // The two low bits give the form: 1 for a repeated 0 or -1, with the length from bit 2 and bit
    // 31 set for -1; 2 for packed values; 3 for packed differences. Packed handles hold a width
    // code in bits 2 and 3 and the length from bit 4. One-bit values start at bit 9, four-bit ones
    // at bit 7, eight-bit ones at bit 6. A length field of 0 marks a single value, so {5} gives (5
    // << 6) | 0xe = 334. For {1, 2, 3, 4} the differences, counted from 0, are four ones: 0xf at
    // bit 9.
    const Case cases[] = {
        {"unsigned zeros", {0, 0, 0}, false, (3 << 2) | 1},
        {"signed minus ones", {-1, -1}, true, 0x80000000u | (2 << 2) | 1},
        {"signed zeros beyond inline", repeat(24, 0), true, (24 << 2) | 1},
        {"unsigned single", {5}, false, (5 << 6) | 0xe},
        {"unsigned single zero", {0}, false, 0xe},
        {"signed single", {-7}, true, (static_cast<uint32_t>(-7) << 6) | 0xe},
        {"unsigned 1-bit", {1, 0, 1}, false, (3 << 4) | 0x2 | (1 << 9) | (1 << 11)},
        {"unsigned differences", {1, 2, 3, 4}, false, (4 << 4) | 0x3 | (0xf << 9)},
        {"signed 4-bit", {-3, 2}, true, (2 << 4) | 0xa | (0xd << 7) | (2 << 11)},
        {"unsigned 8-bit",
         {200, 3, 100},
         false,
         (3 << 4) | 0xe | (200 << 6) | (3 << 14) | (100 << 22)},
    };
    for (const Case& c : cases) {
        // A new store for each case, so that the item count below speaks of this vector alone.
        Fixture f;
        const DiscreteHandle handle =
            c.isSigned ? f.storeSigned(c.values) : f.storeUnsigned(c.values);
        EXPECT_EQ(handle, c.handle) << c.what;
        EXPECT_EQ(f.compress.itemCount(), 0u) << c.what << ": inline forms use no memory";
        Values out(c.values.size() + 1, 99);
        const uint32_t n =
            c.isSigned ? f.compress.readSigned(out.data(), handle)
                       : f.compress.readUnsigned(reinterpret_cast<uint32_t*>(out.data()), handle);
        out.pop_back();
        EXPECT_EQ(n, c.values.size()) << c.what;
        EXPECT_EQ(out, c.values) << c.what;
    }
}

// Vectors that do not fit in a handle go to a block, which records its length and the width of its
// values.
TEST(CompressIntStorage, BlockForms) {
    struct Case {
        const char* what;
        Values values;
        bool isSigned;
        uint32_t widthCode;
        bool isLong;
    };
    // Code c stands for 1 << c bits per value. Signed values need room for the sign: zeros and
    // ones take code 0 unsigned but code 1 signed, and 0x8000 fits 16 bits unsigned but needs 32
    // signed. Inline one-bit values have bits 9 to 31, room for 23, so 24 is the first length to
    // need a block.
    const Case cases[] = {
        {"beyond the single form", {0x400000}, false, 5, false},
        {"24 small unsigned", alternating(24), false, 0, false},
        {"24 small signed", alternating(24), true, 1, false},
        {"24 zeros unsigned", repeat(24, 0), false, 0, false},
        {"16-bit unsigned", {0x8000, 0xffff, 3, 0x9000}, false, 4, false},
        {"the same bits signed", {0x8000, 0xffff, 3, 0x9000}, true, 5, false},
        {"long", repeat(2048, 3), false, 1, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        const DiscreteHandle handle =
            c.isSigned ? f.storeSigned(c.values) : f.storeUnsigned(c.values);
        // Zero low bits mark a block handle. This must hold before the block queries below, which
        // interpret the handle as one; 0 itself is kept for the empty vector.
        ASSERT_EQ(handle & 3, 0u) << c.what;
        ASSERT_NE(handle, 0u) << c.what;
        EXPECT_EQ(f.compress.blockWidthCode(handle), c.widthCode) << c.what;
        EXPECT_EQ(f.compress.blockIsLong(handle), c.isLong) << c.what;
        EXPECT_EQ(f.compress.length(handle), c.values.size()) << c.what;
        Values out(c.values.size());
        if (c.isSigned) {
            f.compress.readSigned(out.data(), handle);
        } else {
            f.compress.readUnsigned(reinterpret_cast<uint32_t*>(out.data()), handle);
        }
        EXPECT_EQ(out, c.values) << c.what;
    }
}

// Random vectors of every length class and magnitude, both kinds, both
// signednesses: stored, read back, compared, stored again.
TEST(DiscreteStorage, RandomVectorsRoundTrip) {
    std::mt19937 rng(11);
    DataAllocator allocator;
    for (uint32_t type : {0u, 1u}) {
        // One store serves all rounds, so each vector must be found among those that earlier
        // rounds left there.
        std::unique_ptr<DiscreteStorage> store(DiscreteStorage::create(&allocator, false, type));
        for (int round = 0; round < 3000; ++round) {
            const uint32_t n =
                std::uniform_int_distribution<uint32_t>(0, round % 10 == 0 ? 3000 : 30)(rng);
            const int bits = std::uniform_int_distribution<int>(0, 31)(rng);
            const bool isSigned = (round & 1) != 0;
            const bool ascending = (round % 7) == 0;
            Values v(n);
            int32_t running = 0;
            for (uint32_t k = 0; k < n; ++k) {
                // Leaves a value below 2^bits. The shift is split because with bits at 0 a single
                // one would be by 32, undefined for a 32-bit type. At most 31 bits remain, so
                // negating raw cannot overflow.
                const auto raw = static_cast<int32_t>(rng() >> (31 - bits) >> 1);
                v[k] = ascending ? (running += raw & 3) : (isSigned && (rng() & 1) ? -raw : raw);
            }
            const uint32_t hash = hashOf(v);
            DiscreteHandle handle;
            // The extra last element is a sentinel: a read that writes one value too many
            // overwrites 12345.
            Values out(n + 1, 12345);
            if (isSigned) {
                handle = store->storeSigned(v.data(), n, hash);
                EXPECT_EQ(store->readSigned(out.data(), handle), n);
                EXPECT_TRUE(store->equalsSigned(v.data(), n, handle));
                EXPECT_EQ(store->storeSigned(v.data(), n, hash), handle);
            } else {
                handle = store->storeUnsigned(asUnsigned(v), n, hash);
                EXPECT_EQ(store->readUnsigned(reinterpret_cast<uint32_t*>(out.data()), handle), n);
                EXPECT_TRUE(store->equalsUnsigned(asUnsigned(v), n, handle));
                EXPECT_EQ(store->storeUnsigned(asUnsigned(v), n, hash), handle);
            }
            EXPECT_EQ(out[n], 12345) << "nothing written past the vector";
            out.pop_back();
            ASSERT_EQ(out, v) << "type " << type << " round " << round;
            EXPECT_EQ(store->length(handle), n);
            EXPECT_EQ(handle == 0, n == 0);
            if (n > 0) {
                Values changed = v;
                // Flipping the lowest bit always changes the value but barely its size, so the
                // comparison has to notice a difference of one in a single element.
                changed[rng() % n] ^= 1;
                EXPECT_FALSE(isSigned ? store->equalsSigned(changed.data(), n, handle)
                                      : store->equalsUnsigned(asUnsigned(changed), n, handle));
                // A proper prefix must differ too: matching values are not enough without a
                // matching length.
                EXPECT_FALSE(isSigned ? store->equalsSigned(v.data(), n - 1, handle)
                                      : store->equalsUnsigned(asUnsigned(v), n - 1, handle));
            }
        }
    }
}

TEST(DiscreteStorage, EmptyVectorIsHandleZero) {
    DataAllocator allocator;
    for (uint32_t type : {0u, 1u}) {
        std::unique_ptr<DiscreteStorage> store(DiscreteStorage::create(&allocator, false, type));
        const int32_t one = 1;
        // Length 0 decides the result; neither the element behind the pointer nor the hash may
        // affect it.
        EXPECT_EQ(store->storeSigned(&one, 0, 5), 0u);
        EXPECT_TRUE(store->equalsSigned(&one, 0, 0));
        EXPECT_FALSE(store->equalsSigned(&one, 1, 0));
        EXPECT_EQ(store->length(0), 0u);
    }
    EXPECT_STREQ(DiscreteStorage::typeName(1), "Compress integers");
    EXPECT_STREQ(DiscreteStorage::typeName(7), "Copy integers");
}

// A block is found by its hash and contents together, so equal vectors share a handle only when
// stored with equal hashes.
TEST(DiscreteStorage, BlocksAreSharedPerHashAndInlineFormsIgnoreIt) {
    Fixture f;
    const Values block = alternating(30);
    const uint32_t n = 30;
    const DiscreteHandle first = f.compress.storeSigned(block.data(), n, 0x11110001);
    EXPECT_EQ(f.compress.storeSigned(block.data(), n, 0x11110001), first);
    // The two hashes agree in their low halves and differ only in the high ones, which must
    // suffice to keep the items apart. The same contents therefore end up in two blocks.
    EXPECT_NE(f.compress.storeSigned(block.data(), n, 0x22220001), first);
    EXPECT_EQ(f.compress.itemCount(), 2u);
    const Values small{1, 2};
    EXPECT_EQ(f.compress.storeSigned(small.data(), 2, 1),
              f.compress.storeSigned(small.data(), 2, 2));

    // A length of 0x8000 does not fit in 15 bits; it must come back whole from the copying store.
    const Values longCopy = repeat(0x8000, 4);
    const DiscreteHandle copied = f.copy.storeSigned(longCopy.data(), 0x8000, hashOf(longCopy));
    EXPECT_EQ(f.copy.length(copied), 0x8000u);
    EXPECT_TRUE(f.copy.equalsSigned(longCopy.data(), 0x8000, copied));
    EXPECT_EQ(f.copy.storeSigned(longCopy.data(), 0x8000, hashOf(longCopy)), copied);
}

// A mask selects positions of an array, bit k % 32 of word k / 32 standing for position k. Only
// selected values are stored, and reading puts them back in place with zeros elsewhere.
TEST(DiscreteStorage, MaskedVectorsRoundTrip) {
    DataAllocator allocator;
    std::mt19937 rng(2);
    for (uint32_t type : {0u, 1u}) {
        std::unique_ptr<DiscreteStorage> store(DiscreteStorage::create(&allocator, false, type));
        for (int round = 0; round < 500; ++round) {
            const uint32_t length = std::uniform_int_distribution<uint32_t>(0, 70)(rng);
            Values array(length);
            const int bits = std::uniform_int_distribution<int>(0, 20)(rng);
            // Values run from -(2^bits / 2) upwards, so both signs occur once bits is at least 1:
            // with bits at 3, 0 to 15 is shifted to -4 to 11.
            for (int32_t& value : array)
                value = static_cast<int32_t>(rng() >> (31 - bits)) - (1 << bits) / 2;
            std::vector<uint32_t> mask((length + 31) / 32);
            uint32_t selected = 0;
            for (uint32_t k = 0; k < length; ++k) {
                if (rng() % 3 == 0) {
                    mask[k / 32] |= 1u << (k % 32);
                    ++selected;
                }
            }
            const auto words = static_cast<uint32_t>(mask.size());
            // The constant hash 77 makes every vector collide, so blocks can be told apart only by
            // their contents.
            const DiscreteHandle handle =
                store->storeMasked(array.data(), length, mask.data(), words, 77);
            EXPECT_EQ(handle == 0, selected == 0);
            EXPECT_TRUE(store->equalsMasked(array.data(), length, handle, mask.data(), words));
            // Prefilled with 5 so that an unselected position left unwritten shows up, since it
            // has to become 0.
            Values out(length, 5);
            EXPECT_EQ(store->readMasked(out.data(), length, handle, mask.data()), selected);
            for (uint32_t k = 0; k < length; ++k) {
                const bool chosen = (mask[k / 32] >> (k % 32)) & 1;
                ASSERT_EQ(out[k], chosen ? array[k] : 0) << "type " << type << " position " << k;
            }
        }
    }
}

// The stored numbers are indices into the records, and a record's link brings in a further one
// that is not stored itself.
TEST(DiscreteStorage, LocationRecordsFollowTheirLinks) {
    DataAllocator allocator;
    CompressIntStorage store(&allocator, false);
    // Number 2 picks the record with first field 1, whose link leads to the one with first field
    // 2. Each is expected in the output slot equal to its first field, so two numbers fill three
    // slots.
    const storage::DiscreteRecord records[] = {{0, nullptr}, {2, nullptr}, {1, &records[1]}};
    const uint32_t numbers[] = {0, 2};
    const DiscreteHandle handle = store.storeUnsigned(numbers, 2, 9);
    const storage::DiscreteRecord* out[3] = {};
    store.readLocations(out, records, handle);
    EXPECT_EQ(out[0], &records[0]);
    EXPECT_EQ(out[1], &records[2]);
    EXPECT_EQ(out[2], &records[1]);
}

// The table starts small and doubles past one item per bucket, splitting by
// the low halves of the hashes up to 2^16 buckets and by the high halves the
// item words keep from there on; every vector is found again at every size.
TEST(DiscreteStorage, TableGrowsFromSmallAndKeepsFindingItsVectors) {
    DataAllocator allocator;
    CopyIntStorage store(&allocator, false);
    // Multiplying by an odd constant is one-to-one modulo 2^32, so no two keys share a full hash.
    auto hash = [](uint32_t k) { return k * 0x9e3779b9u; };
    EXPECT_LT(store.bucketMask(), 0xffffu);
    for (uint32_t k = 0; k < 0x10000; ++k) {
        store.storeUnsigned(&k, 1, hash(k));
        // The mask is one less than the bucket count, so there are always more buckets than items.
        // With 0xffff items 0x10000 buckets still do; the next item forces the doubling to mask
        // 0x1ffff.
        EXPECT_GE(store.bucketMask(), store.itemCount());
        if (k == 0xfffe) {
            EXPECT_EQ(store.bucketMask(), 0xffffu);
        }
    }
    EXPECT_EQ(store.bucketMask(), 0x1ffffu);
    // Items are numbered from 1 in order of arrival and the handle is that number shifted by two,
    // so key 97 must give 98 << 2 = 392. Getting old handles back adds nothing, which the final
    // count confirms.
    for (uint32_t k = 0; k < 0x10000; k += 97) {
        EXPECT_EQ(store.storeUnsigned(&k, 1, hash(k)), (k + 1) << 2) << "found again";
    }
    EXPECT_EQ(store.itemCount(), 0x10000u);
}

}  // namespace
