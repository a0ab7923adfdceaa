#include "dbm/relation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dbm/lanes.h"

// Both tests skip entry 0 and the last entry, which are diagonal, and look at
// eight entries at a time so that the comparisons vectorise; the answer is the
// same as stopping at the first deciding entry. A last group that does not
// fill eight entries overlaps the one before: comparing an entry twice finds
// nothing new.

namespace {

using dbm_detail::any_lane;
using dbm_detail::load_lanes;

// Of eight entries, a mask whose low byte is non-zero when a has a larger
// entry (a is not inside b) and whose high byte is non-zero when a has a
// smaller one (b is not inside a).
constexpr uint32_t kLooser = 0x00ff;
constexpr uint32_t kTighter = 0xff00;

#if defined(__SSE2__)
inline uint32_t compare8(const dbm_bound_t* a, const dbm_bound_t* b) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 4));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4));
    const __m128i looser = _mm_or_si128(_mm_cmpgt_epi32(a0, b0), _mm_cmpgt_epi32(a1, b1));
    const __m128i tighter = _mm_or_si128(_mm_cmpgt_epi32(b0, a0), _mm_cmpgt_epi32(b1, a1));
    // Each lane's mask saturates to 16 bits: looser lanes give the low byte
    // of the byte mask, tighter ones the high byte.
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi32(looser, tighter)));
}
#else
inline uint32_t compare8(const dbm_bound_t* a, const dbm_bound_t* b) {
    using dbm_detail::Lanes;
    const Lanes a0 = load_lanes(a), a1 = load_lanes(a + 4), b0 = load_lanes(b),
                b1 = load_lanes(b + 4);
    return (any_lane((a0 > b0) | (a1 > b1)) ? kLooser : 0) |
           (any_lane((a0 < b0) | (a1 < b1)) ? kTighter : 0);
}
#endif

inline bool looser8(const dbm_bound_t* a, const dbm_bound_t* b) {
    return any_lane((load_lanes(a) > load_lanes(b)) | (load_lanes(a + 4) > load_lanes(b + 4)));
}

inline uint32_t compare1(dbm_bound_t a, dbm_bound_t b) {
    return (a > b ? kLooser : 0) | (a < b ? kTighter : 0);
}

inline bool both(uint32_t seen) {
    return (seen & kLooser) != 0 && (seen & kTighter) != 0;
}

}  // namespace

bool dbm_is_subset(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1 || a == b) return true;
    const dbm_bound_t* end = a + n * n - 1;
    ++a;
    ++b;
    for (; end - a >= 8; a += 8, b += 8) {
        if (looser8(a, b)) return false;
    }
    for (; a < end; ++a, ++b) {
        if (*a > *b) return false;
    }
    return true;
}

dbm_relation_t dbm_relation(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1 || a == b) return dbm_relation_equal;
    // The entries from 1 to n * n - 2, sixteen at a time between the tests
    // for an early answer.
    const uint32_t count = n * n - 2;
    ++a;
    ++b;
    uint32_t seen = 0;
    if (count < 8) {
        for (uint32_t k = 0; k < count; ++k) seen |= compare1(a[k], b[k]);
    } else {
        const dbm_bound_t* const last = a + count - 8;
        for (; last - a >= 8; a += 16, b += 16) {
            seen |= compare8(a, b) | compare8(a + 8, b + 8);
            if (both(seen)) return dbm_relation_different;
        }
        if (last - a > 0) seen |= compare8(a, b);
        seen |= compare8(last, b + (last - a));
    }
    if (both(seen)) return dbm_relation_different;
    if ((seen & kLooser) != 0) return dbm_relation_superset;
    if ((seen & kTighter) != 0) return dbm_relation_subset;
    return dbm_relation_equal;
}

const char* dbm_relation_name(dbm_relation_t relation) {
    switch (relation) {
        case dbm_relation_different:
            return "Different";
        case dbm_relation_superset:
            return "Superset";
        case dbm_relation_subset:
            return "Subset";
        case dbm_relation_equal:
            return "Equal";
        default:
            return "Error";
    }
}
