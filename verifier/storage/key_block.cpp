/*
 * Compares one set of keys with sixteen entries at once and returns a mask in which bit k stays
 * set while entry k cannot be ruled out. A clear bit is final; a set bit only means that the entry
 * still needs a full comparison. Keys lie lane by lane, so key number lane of entry k is at lane *
 * kMembers + k. The MayRelate functions test single members, the MayHold functions test ranges
 * given by their least and greatest keys. Each picks an AVX2 or SSE2 version on x86-64 and a plain
 * loop elsewhere, all with the same result.
 */
#include "verifier/storage/key_block.h"

#include "dbm/lane_choice.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace storage {

namespace {

// The vector code relies on 16 here: a lane fills one 256-bit register with 16-bit keys or two
// with 32-bit keys, and the results are cut to 16 bits. Another value would break the strides and
// the masks.
constexpr uint32_t kMembers = KeyBlock::kMembers;

#if defined(__x86_64__)

// Bits 2k and 2k + 1 of a byte mask, for each k, to bit k.
uint32_t everyOtherBit(uint32_t mask) {
    // The byte mask has two equal bits for each 16-bit element, so the odd ones can go. Each later
    // step halves the gaps between the remaining bits: 0xf0 becomes 0x50, 0x30, then 0x0c, so
    // bytes 4 to 7 end up as members 2 and 3.
    mask &= 0x55555555u;
    mask = (mask | (mask >> 1)) & 0x33333333u;
    mask = (mask | (mask >> 2)) & 0x0f0f0f0fu;
    mask = (mask | (mask >> 4)) & 0x00ff00ffu;
    return (mask | (mask >> 8)) & 0xffffu;
}

// A member may relate to the keys unless it exceeds them in one key and
// lies below them in another: the open lanes are those not marked both.

template <uint32_t kLanes>
__attribute__((target("avx2"), noinline)) uint32_t simulation_wide(const int16_t* lanes,
                                                                   const int16_t* keys) {
    // Both marks gather over all lanes, since a member may exceed the keys in one lane and fall
    // below them in a much later one. With keys 5 and 5, member (6, 4) gets both marks and is
    // closed, while (6, 5) gets only above and stays open: an equal key marks nothing.
    __m256i above = _mm256_setzero_si256();
    __m256i below = _mm256_setzero_si256();
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        const __m256i members =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + lane * kMembers));
        const __m256i key = _mm256_set1_epi16(keys[lane]);
        above = _mm256_or_si256(above, _mm256_cmpgt_epi16(members, key));
        below = _mm256_or_si256(below, _mm256_cmpgt_epi16(key, members));
    }
    const __m256i closed = _mm256_and_si256(above, below);
    // Inverting before the squeeze is fine because both bits of an element flip together.
    return everyOtherBit(~static_cast<uint32_t>(_mm256_movemask_epi8(closed)));
}

// Same test on four lanes of 32-bit keys. A register holds only eight of them, so members 0 to 7
// and 8 to 15 are handled in turn, each half with fresh marks.
__attribute__((target("avx2"), noinline)) uint32_t inclusion_wide(const int32_t* lanes,
                                                                  const int32_t* keys) {
    uint32_t open = 0;
    for (uint32_t half = 0; half < 2; ++half) {
        __m256i above = _mm256_setzero_si256();
        __m256i below = _mm256_setzero_si256();
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const __m256i members = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(lanes + lane * kMembers + half * 8));
            const __m256i key = _mm256_set1_epi32(keys[lane]);
            above = _mm256_or_si256(above, _mm256_cmpgt_epi32(members, key));
            below = _mm256_or_si256(below, _mm256_cmpgt_epi32(key, members));
        }
        const uint32_t closed = static_cast<uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(above, below))));
        // Inverting also sets the 24 bits above the half's own eight, so they are cut off before
        // the shift. If only member 8 is closed, half 1 has closed = 1 and adds 0xfe00.
        open |= (~closed & 0xffu) << (half * 8);
    }
    return open;
}

// The 128-bit form of simulation_wide: eight members per register, with the two halves kept until
// they can be packed together.
template <uint32_t kLanes>
__attribute__((noinline)) uint32_t simulation_narrow(const int16_t* lanes, const int16_t* keys) {
    __m128i closed[2];
    for (uint32_t half = 0; half < 2; ++half) {
        __m128i above = _mm_setzero_si128();
        __m128i below = _mm_setzero_si128();
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            const __m128i members = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(lanes + lane * kMembers + half * 8));
            const __m128i key = _mm_set1_epi16(keys[lane]);
            above = _mm_or_si128(above, _mm_cmpgt_epi16(members, key));
            below = _mm_or_si128(below, _mm_cmpgt_epi16(key, members));
        }
        closed[half] = _mm_and_si128(above, below);
    }
    // Packing with signed saturation turns each 16-bit mark of -1 or 0 into a byte of -1 or 0, in
    // order, with closed[0] in the low half. One byte mask then has bit k for member k, and no
    // everyOtherBit is needed.
    const uint32_t mask =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(closed[0], closed[1])));
    return ~mask & 0xffffu;
}

// Four 32-bit keys fit a register, so the sixteen members take four rounds.
__attribute__((noinline)) uint32_t inclusion_narrow(const int32_t* lanes, const int32_t* keys) {
    uint32_t open = 0;
    for (uint32_t quarter = 0; quarter < 4; ++quarter) {
        __m128i above = _mm_setzero_si128();
        __m128i below = _mm_setzero_si128();
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const __m128i members = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(lanes + lane * kMembers + quarter * 4));
            const __m128i key = _mm_set1_epi32(keys[lane]);
            above = _mm_or_si128(above, _mm_cmpgt_epi32(members, key));
            below = _mm_or_si128(below, _mm_cmpgt_epi32(key, members));
        }
        const uint32_t closed =
            static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(above, below))));
        // A closed first member in quarter 2 leaves 0xe, which lands as 0xe00 on members 8 to 11.
        open |= (~closed & 0xfu) << (quarter * 4);
    }
    return open;
}

// A range may hold a relating member unless its greatest keys lie below
// the keys in one key and its least exceed them in another: open where
// neither is marked.

template <uint32_t kLanes>
__attribute__((target("avx2"), noinline)) uint32_t simulation_hold_wide(const int16_t* least,
                                                                        const int16_t* greatest,
                                                                        const int16_t* keys) {
    // Each element now stands for a range whose members lie between least and greatest in every
    // lane. With keys 5 and 5, a range of 1 to 4 in one lane and 6 to 9 in another is closed, as
    // each member in it is below in the first and above in the second. With 3 to 9 in the second
    // lane it stays open.
    __m256i short_of = _mm256_setzero_si256();
    __m256i beyond = _mm256_setzero_si256();
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        const __m256i key = _mm256_set1_epi16(keys[lane]);
        const __m256i low =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(least + lane * kMembers));
        const __m256i high =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(greatest + lane * kMembers));
        // The comparisons are strict, so a range that touches the key is not marked on that side.
        // Where least equals greatest, this is exactly the member test.
        short_of = _mm256_or_si256(short_of, _mm256_cmpgt_epi16(key, high));
        beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi16(low, key));
    }
    const __m256i closed = _mm256_and_si256(short_of, beyond);
    return everyOtherBit(~static_cast<uint32_t>(_mm256_movemask_epi8(closed)));
}

// The range test on 32-bit keys, in two halves of eight ranges as in inclusion_wide.
__attribute__((target("avx2"), noinline)) uint32_t inclusion_hold_wide(const int32_t* least,
                                                                       const int32_t* greatest,
                                                                       const int32_t* keys) {
    uint32_t open = 0;
    for (uint32_t half = 0; half < 2; ++half) {
        __m256i short_of = _mm256_setzero_si256();
        __m256i beyond = _mm256_setzero_si256();
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const __m256i key = _mm256_set1_epi32(keys[lane]);
            const __m256i low = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(least + lane * kMembers + half * 8));
            const __m256i high = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(greatest + lane * kMembers + half * 8));
            short_of = _mm256_or_si256(short_of, _mm256_cmpgt_epi32(key, high));
            beyond = _mm256_or_si256(beyond, _mm256_cmpgt_epi32(low, key));
        }
        const uint32_t closed = static_cast<uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(short_of, beyond))));
        open |= (~closed & 0xffu) << (half * 8);
    }
    return open;
}

// The range test on 16-bit keys with 128-bit registers; both bounds are read at the same offset,
// so they describe the same eight ranges.
template <uint32_t kLanes>
__attribute__((noinline)) uint32_t simulation_hold_narrow(const int16_t* least,
                                                          const int16_t* greatest,
                                                          const int16_t* keys) {
    __m128i closed[2];
    for (uint32_t half = 0; half < 2; ++half) {
        __m128i short_of = _mm_setzero_si128();
        __m128i beyond = _mm_setzero_si128();
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            const __m128i key = _mm_set1_epi16(keys[lane]);
            const __m128i low = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(least + lane * kMembers + half * 8));
            const __m128i high = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(greatest + lane * kMembers + half * 8));
            short_of = _mm_or_si128(short_of, _mm_cmpgt_epi16(key, high));
            beyond = _mm_or_si128(beyond, _mm_cmpgt_epi16(low, key));
        }
        closed[half] = _mm_and_si128(short_of, beyond);
    }
    // The mask has one bit per range after packing, as in simulation_narrow.
    const uint32_t mask =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(closed[0], closed[1])));
    return ~mask & 0xffffu;
}

// The range test on 32-bit keys, four ranges a round; least and greatest must share one layout.
__attribute__((noinline)) uint32_t inclusion_hold_narrow(const int32_t* least,
                                                         const int32_t* greatest,
                                                         const int32_t* keys) {
    uint32_t open = 0;
    for (uint32_t quarter = 0; quarter < 4; ++quarter) {
        __m128i short_of = _mm_setzero_si128();
        __m128i beyond = _mm_setzero_si128();
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const __m128i key = _mm_set1_epi32(keys[lane]);
            const __m128i low = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(least + lane * kMembers + quarter * 4));
            const __m128i high = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(greatest + lane * kMembers + quarter * 4));
            short_of = _mm_or_si128(short_of, _mm_cmpgt_epi32(key, high));
            beyond = _mm_or_si128(beyond, _mm_cmpgt_epi32(low, key));
        }
        const uint32_t closed = static_cast<uint32_t>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(short_of, beyond))));
        open |= (~closed & 0xfu) << (quarter * 4);
    }
    return open;
}

#else

// The range test without vector instructions. It goes range by range instead of lane by lane, but
// sets the same bits as the vector versions.
template <typename Key, uint32_t kLanes>
uint32_t mayHoldOneByOne(const Key* least, const Key* greatest, const Key* keys) {
    uint32_t open = 0;
    for (uint32_t k = 0; k < kMembers; ++k) {
        bool shortOf = false;
        bool beyond = false;
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            shortOf |= keys[lane] > greatest[lane * kMembers + k];
            beyond |= least[lane * kMembers + k] > keys[lane];
        }
        if (!(shortOf && beyond)) open |= 1u << k;
    }
    return open;
}

// The member test in the same plain form; a member equal to the keys in every lane gets neither
// mark and stays open.
template <typename Key, uint32_t kLanes>
uint32_t mayRelateOneByOne(const Key* lanes, const Key* keys) {
    uint32_t open = 0;
    for (uint32_t k = 0; k < kMembers; ++k) {
        bool above = false;
        bool below = false;
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            above |= lanes[lane * kMembers + k] > keys[lane];
            below |= lanes[lane * kMembers + k] < keys[lane];
        }
        if (!(above && below)) open |= 1u << k;
    }
    return open;
}

#endif

}  // namespace

namespace key_lanes {

template <uint32_t kLanes>
uint32_t simulationMayRelate(const int16_t* lanes, const int16_t* keys) {
#if defined(__x86_64__)
    // The wide version is compiled for AVX2 and cannot run on a processor without it, so the
    // choice is made at run time. The narrow one needs only SSE2, which every x86-64 processor
    // has.
    if (dbm_detail::wide_lanes()) return simulation_wide<kLanes>(lanes, keys);
    return simulation_narrow<kLanes>(lanes, keys);
#else
    return mayRelateOneByOne<int16_t, kLanes>(lanes, keys);
#endif
}

uint32_t inclusionMayRelate(const int32_t* lanes, const int32_t* keys) {
#if defined(__x86_64__)
    if (dbm_detail::wide_lanes()) return inclusion_wide(lanes, keys);
    return inclusion_narrow(lanes, keys);
#else
    return mayRelateOneByOne<int32_t, 4>(lanes, keys);
#endif
}

template <uint32_t kLanes>
uint32_t simulationMayHold(const int16_t* least, const int16_t* greatest, const int16_t* keys) {
#if defined(__x86_64__)
    if (dbm_detail::wide_lanes()) return simulation_hold_wide<kLanes>(least, greatest, keys);
    return simulation_hold_narrow<kLanes>(least, greatest, keys);
#else
    return mayHoldOneByOne<int16_t, kLanes>(least, greatest, keys);
#endif
}

uint32_t inclusionMayHold(const int32_t* least, const int32_t* greatest, const int32_t* keys) {
#if defined(__x86_64__)
    if (dbm_detail::wide_lanes()) return inclusion_hold_wide(least, greatest, keys);
    return inclusion_hold_narrow(least, greatest, keys);
#else
    return mayHoldOneByOne<int32_t, 4>(least, greatest, keys);
#endif
}

// The template bodies are in this source file, so other sources can link only to the lane counts
// instantiated here, 8 and 16. A new count needs its own pair of lines. The inclusion functions
// are fixed at four lanes and need none.
template uint32_t simulationMayRelate<8>(const int16_t*, const int16_t*);
template uint32_t simulationMayRelate<16>(const int16_t*, const int16_t*);
template uint32_t simulationMayHold<8>(const int16_t*, const int16_t*, const int16_t*);
template uint32_t simulationMayHold<16>(const int16_t*, const int16_t*, const int16_t*);

}  // namespace key_lanes

}  // namespace storage
