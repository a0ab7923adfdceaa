#ifndef TESSEL_VERIFIER_STORAGE_ZONE_KEYS_H
#define TESSEL_VERIFIER_STORAGE_ZONE_KEYS_H

// The keys of a zone as a discrete group keeps them beside each member, in
// 16 bytes: the four inclusion keys (dbm/inclusion_keys.h) as they are, or
// the eight simulation keys (dbm/simulation.h), each as its difference from
// the group's base mapped to 16 bits by a map that keeps their order (a <= b
// gives f(a - base) <= f(b - base)): where f makes two keys equal that were
// not, they no longer tell the zones apart, but they never rule a related
// pair out. On a model of many clocks the sixteen finer simulation keys are
// kept the same way, in 32 bytes: a part of such a model holds tens of
// thousands of zones that neither simulates, and eight sums of several
// processes' clocks each let many of them through. The form is the
// group's, as the relation its entries are compared by is fixed while the
// set holds any. Keys handed around are 32 bytes in every form; the words
// a form does not use are undefined, and no comparison of the form reads
// them.

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dbm/inclusion_keys.h"
#include "dbm/lanes.h"
#include "dbm/simulation.h"

namespace storage {

struct ZoneKeys {
    int32_t word[8];
};

enum class KeyForm : uint8_t { kInclusion, kSimulation, kFineSimulation };

// The words of a member's keys in a form, and its keys.
template <KeyForm form>
constexpr uint32_t kKeyWords = form == KeyForm::kFineSimulation ? 8 : 4;
template <KeyForm form>
constexpr uint32_t kKeyLanes = form == KeyForm::kInclusion ? 4 : 2 * kKeyWords<form>;

// The inclusion keys as a group keeps them.
inline ZoneKeys zoneKeysOf(const dbm_inclusion_keys_t& keys) {
    ZoneKeys out;
    std::memcpy(out.word, keys.key, sizeof keys.key);
    return out;
}

// A difference from the base in 16 bits, by a map that keeps the order:
// kept below 2^13 in magnitude, then every second value up to 2^14, every
// fourth up to 2^16 and every eighth up to 2^17, the largest beyond. The
// zones of a part that neither simulates differ in a few keys by small
// amounts, and how far they lie from the base grows with the clocks and
// constants of the model: a fine step near the base and a coarse one far
// from it keep most such pairs apart at any size.
inline int16_t keyDifference16(int64_t difference) {
    const int64_t magnitude =
        std::min<int64_t>(difference < 0 ? -difference : difference, (int64_t{1} << 17) - 1);
    int64_t code;
    if (magnitude < (1 << 13)) {
        code = magnitude;
    } else if (magnitude < (1 << 14)) {
        code = (1 << 13) + ((magnitude - (1 << 13)) >> 1);
    } else if (magnitude < (1 << 16)) {
        code = (3 << 12) + ((magnitude - (1 << 14)) >> 2);
    } else {
        code = (3 << 13) + ((magnitude - (1 << 16)) >> 3);
    }
    return static_cast<int16_t>(difference < 0 ? -code : code);
}

// The simulation keys relative to base, each difference in 16 bits.
inline ZoneKeys zoneKeysOf(const dbm_simulation_keys_t& keys, const dbm_simulation_keys_t& base) {
    int16_t parts[dbm_simulation_key_count];
    for (uint32_t k = 0; k < dbm_simulation_key_count; ++k) {
        parts[k] = keyDifference16(int64_t{keys.key[k]} - base.key[k]);
    }
    ZoneKeys out;
    static_assert(2 * sizeof parts == sizeof out.word);
    std::memcpy(out.word, parts, sizeof parts);
    return out;
}

// The finer simulation keys relative to a base of the eight: the two finer
// keys of each run take half of its base each. Any value per key keeps the
// order; one near the keys keeps the differences in the fine steps.
inline ZoneKeys zoneKeysOf(const dbm_simulation_fine_keys_t& keys,
                           const dbm_simulation_keys_t& base) {
    int16_t parts[dbm_simulation_fine_key_count];
    for (uint32_t k = 0; k < dbm_simulation_fine_key_count; ++k) {
        parts[k] = keyDifference16(int64_t{keys.key[k]} - base.key[k / 2] / 2);
    }
    ZoneKeys out;
    static_assert(sizeof parts == sizeof out.word);
    std::memcpy(out.word, parts, sizeof parts);
    return out;
}

// The 16-byte halves of the keys a form uses.
template <KeyForm form>
constexpr uint32_t kKeyHalves = kKeyWords<form> / 4;

// A mask of the lanes where a exceeds b, for the form's lanes in one half
// of the keys.
template <KeyForm form>
[[gnu::always_inline]] inline dbm_detail::Lanes exceeding(const ZoneKeys& a, const ZoneKeys& b,
                                                          uint32_t half = 0) {
    using dbm_detail::Lanes;
    using dbm_detail::Lanes16;
    if constexpr (form == KeyForm::kInclusion) {
        return dbm_detail::load_lanes(a.word) > dbm_detail::load_lanes(b.word);
    } else {
        Lanes16 left;
        Lanes16 right;
        std::memcpy(&left, a.word + 4 * half, sizeof left);
        std::memcpy(&right, b.word + 4 * half, sizeof right);
        return reinterpret_cast<Lanes>(left > right);
    }
}

// A mask of the lanes where a exceeds b in any half.
template <KeyForm form>
[[gnu::always_inline]] inline dbm_detail::Lanes exceedingAnywhere(const ZoneKeys& a,
                                                                  const ZoneKeys& b) {
    dbm_detail::Lanes any = exceeding<form>(a, b, 0);
    if constexpr (kKeyHalves<form> == 2) any |= exceeding<form>(a, b, 1);
    return any;
}

// No key of a exceeds that of b.
template <KeyForm form>
[[gnu::always_inline]] inline bool keysAtMost(const ZoneKeys& a, const ZoneKeys& b) {
#if defined(__SSE2__)
    // One mask of the byte signs: a group scans its members' keys two
    // comparisons each.
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(exceedingAnywhere<form>(a, b))) == 0;
#else
    return !dbm_detail::any_lane(exceedingAnywhere<form>(a, b));
#endif
}

inline bool keysAtMost(KeyForm form, const ZoneKeys& a, const ZoneKeys& b) {
    switch (form) {
        case KeyForm::kInclusion:
            return keysAtMost<KeyForm::kInclusion>(a, b);
        case KeyForm::kSimulation:
            return keysAtMost<KeyForm::kSimulation>(a, b);
        default:
            return keysAtMost<KeyForm::kFineSimulation>(a, b);
    }
}

// False when the keys prove that neither zone lies inside (or is simulated
// by) the other.
template <KeyForm form>
[[gnu::always_inline]] inline bool keysMayRelate(const ZoneKeys& a, const ZoneKeys& b) {
    return keysAtMost<form>(a, b) || keysAtMost<form>(b, a);
}

// Every key of keys lies strictly between that of least and of greatest.
template <KeyForm form>
[[gnu::always_inline]] inline bool keysStrictlyWithin(const ZoneKeys& keys, const ZoneKeys& least,
                                                      const ZoneKeys& greatest) {
    dbm_detail::Lanes outside = ~(exceeding<form>(keys, least) & exceeding<form>(greatest, keys));
    if constexpr (kKeyHalves<form> == 2) {
        outside |= ~(exceeding<form>(keys, least, 1) & exceeding<form>(greatest, keys, 1));
    }
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(outside)) == 0;
#else
    return !dbm_detail::any_lane(outside);
#endif
}

// The least and the greatest of each key of a and b, lane by lane.
template <KeyForm form>
inline void widenKeys(ZoneKeys& least, ZoneKeys& greatest, const ZoneKeys& keys) {
    using dbm_detail::Lanes;
    for (uint32_t half = 0; half < kKeyHalves<form>; ++half) {
        const Lanes below = exceeding<form>(least, keys, half);
        const Lanes above = exceeding<form>(keys, greatest, half);
        const Lanes value = dbm_detail::load_lanes(keys.word + 4 * half);
        int32_t* const low = least.word + 4 * half;
        int32_t* const high = greatest.word + 4 * half;
        dbm_detail::store_lanes(low, (value & below) | (dbm_detail::load_lanes(low) & ~below));
        dbm_detail::store_lanes(high, (value & above) | (dbm_detail::load_lanes(high) & ~above));
    }
}

}  // namespace storage

#endif
