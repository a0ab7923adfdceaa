#ifndef TESSEL_VERIFIER_STORAGE_ZONE_KEYS_H
#define TESSEL_VERIFIER_STORAGE_ZONE_KEYS_H

// The keys of a zone as a discrete group keeps them beside each member, in
// 16 bytes: the four inclusion keys (dbm/inclusion_keys.h) as they are, or
// the eight simulation keys (dbm/simulation.h), each as its difference from
// the group's base mapped to 16 bits by a map that keeps their order (a <= b
// gives f(a - base) <= f(b - base)): where f makes two keys equal that were
// not, they no longer tell the zones apart, but they never rule a related
// pair out. The form is the group's, as the relation its entries are
// compared by is fixed while the set holds any.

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
    int32_t word[4];
};

enum class KeyForm : uint8_t { kInclusion, kSimulation };

// The inclusion keys as a group keeps them.
inline ZoneKeys zoneKeysOf(const dbm_inclusion_keys_t& keys) {
    ZoneKeys out;
    std::memcpy(out.word, keys.key, sizeof out.word);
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
    static_assert(sizeof parts == sizeof out.word);
    std::memcpy(out.word, parts, sizeof parts);
    return out;
}

// A mask of the lanes where a exceeds b, for the form's lanes.
template <KeyForm form>
[[gnu::always_inline]] inline dbm_detail::Lanes exceeding(const ZoneKeys& a, const ZoneKeys& b) {
    using dbm_detail::Lanes;
    using dbm_detail::Lanes16;
    if constexpr (form == KeyForm::kInclusion) {
        return dbm_detail::load_lanes(a.word) > dbm_detail::load_lanes(b.word);
    } else {
        Lanes16 left;
        Lanes16 right;
        std::memcpy(&left, a.word, sizeof left);
        std::memcpy(&right, b.word, sizeof right);
        return reinterpret_cast<Lanes>(left > right);
    }
}

// No key of a exceeds that of b.
template <KeyForm form>
[[gnu::always_inline]] inline bool keysAtMost(const ZoneKeys& a, const ZoneKeys& b) {
#if defined(__SSE2__)
    // One mask of the byte signs: a group scans its members' keys two
    // comparisons each.
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(exceeding<form>(a, b))) == 0;
#else
    return !dbm_detail::any_lane(exceeding<form>(a, b));
#endif
}

inline bool keysAtMost(KeyForm form, const ZoneKeys& a, const ZoneKeys& b) {
    return form == KeyForm::kInclusion ? keysAtMost<KeyForm::kInclusion>(a, b)
                                       : keysAtMost<KeyForm::kSimulation>(a, b);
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
    const dbm_detail::Lanes outside =
        ~(exceeding<form>(keys, least) & exceeding<form>(greatest, keys));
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
    const Lanes below = exceeding<form>(least, keys);
    const Lanes above = exceeding<form>(keys, greatest);
    const Lanes value = dbm_detail::load_lanes(keys.word);
    dbm_detail::store_lanes(least.word,
                            (value & below) | (dbm_detail::load_lanes(least.word) & ~below));
    dbm_detail::store_lanes(greatest.word,
                            (value & above) | (dbm_detail::load_lanes(greatest.word) & ~above));
}

}  // namespace storage

#endif
