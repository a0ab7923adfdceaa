#include "dbm/minimal_graph.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <immintrin.h>

#include "dbm/lane_choice.h"
#include "dbm/lanes.h"
#include "dbm/scratch.h"
#include "dbm/wide_lanes.h"

namespace {

inline void set_bit(uint32_t* matrix, uint32_t k) {
    matrix[k >> 5] |= 1u << (k & 31);
}
inline bool test_bit(const uint32_t* matrix, uint32_t k) {
    return (matrix[k >> 5] >> (k & 31)) & 1;
}

// Classes of clocks whose difference is fixed (zero cycles), in one fixed
// order: representatives in increasing clock order (clock 0 first), members
// chained in increasing clock order.
class ZeroCycleClasses {
  public:
    // A zero cycle (i, j) reads column i, a load per row: it is looked for
    // only where row i and row 0 allow one. In a closed zone the paths
    // 0 -> j -> i and 0 -> i -> j give c(0, i) - c(0, j) <= c(j, i) and
    // c(0, j) - c(0, i) <= c(i, j) on the constants, so where c(i, j) +
    // c(j, i) = 0, c(i, j) = c(0, j) - c(0, i). For i = 0 that always
    // holds, so column 0 is read whole once.
    ZeroCycleClasses(const dbm_bound_t* dbm, uint32_t n) : reps_(n), next_(n) {
        // next_: 0 = not placed yet (clock 0 is never a member), -1 = last.
        std::memset(next_.get(), 0, n * sizeof(int32_t));
        if (n >= kWidestLeast && n <= kWidestMost && dbm_detail::widest_lanes()) {
            findOnWidestLanes(dbm, n);
            return;
        }
        // In locals: the object is handed to the call above, so its members
        // would be written back to memory at every step.
        int32_t* next = next_.get();
        uint32_t* reps = reps_.get();
        uint32_t count = 0;
        dbm_detail::ScratchArray<int32_t, 256> rowZero(n);
        for (uint32_t j = 0; j < n; ++j) rowZero[j] = dbm_bound_constant(dbm[j]);
        for (uint32_t i = 0; i < n; ++i) {
            if (next[i] != 0) continue;
            reps[count++] = i;
            next[i] = -1;
            uint32_t tail = i;
            const dbm_bound_t* row = dbm + i * n;
            for (uint32_t j = i + 1; j < n; ++j) {
                const int32_t forth = dbm_bound_constant(row[j]);
                if (i != 0 && forth != rowZero[j] - rowZero[i]) continue;
                if (next[j] != 0) continue;
                if (forth + dbm_bound_constant(dbm[j * n + i]) == 0) {
                    next[tail] = static_cast<int32_t>(j);
                    next[j] = -1;
                    tail = j;
                }
            }
        }
        count_ = count;
    }

    // The dimensions for which the classes are found on sixteen lanes.
    static constexpr uint32_t kWidestLeast = 16;
    static constexpr uint32_t kWidestMost = 64;

    uint32_t count() const { return count_; }
    uint32_t rep(uint32_t k) { return reps_[k]; }
    // The member after clock m in its class, or -1.
    int32_t next(uint32_t m) { return next_[m]; }

  private:
    // The same classes: the columns of a row where a zero cycle may be, by
    // the test on the constants of row 0 above, are found sixteen at a time
    // as the bits of one word, and only those columns are read. An infinite
    // entry is never part of a zero cycle (its constant is beyond every
    // finite one), however the test on row 0 comes out.
    __attribute__((target("avx512f"), noinline)) void findOnWidestLanes(const dbm_bound_t* dbm,
                                                                        uint32_t n) {
        int32_t rowZero[kWidestMost];
        for (uint32_t j = 0; j < n; ++j) rowZero[j] = dbm_bound_constant(dbm[j]);
        const auto tail = static_cast<__mmask16>((1u << (n % 16)) - 1);
        const __m512i infinity = _mm512_set1_epi32(dbm_infinity);
        const uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
        // Placed clocks.
        uint64_t placed = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if ((placed >> i) & 1) continue;
            reps_[count_++] = i;
            next_[i] = -1;
            placed |= uint64_t{1} << i;
            uint32_t last = i;
            const dbm_bound_t* row = dbm + i * n;
            uint64_t candidates = all & ~placed & ~((uint64_t{2} << i) - 1);
            if (i != 0) {
                const __m512i base = _mm512_set1_epi32(rowZero[i]);
                uint64_t fixed = 0;
                uint32_t j = 0;
                for (; j + 16 <= n; j += 16) {
                    const __m512i bounds = _mm512_loadu_si512(row + j);
                    const __m512i through = _mm512_sub_epi32(_mm512_loadu_si512(rowZero + j), base);
                    fixed |= uint64_t{_mm512_mask_cmpeq_epi32_mask(
                                 _mm512_cmpneq_epi32_mask(bounds, infinity),
                                 _mm512_srai_epi32(bounds, 1), through)}
                             << j;
                }
                if (tail != 0) {
                    const __m512i bounds = _mm512_maskz_loadu_epi32(tail, row + j);
                    const __m512i through =
                        _mm512_sub_epi32(_mm512_maskz_loadu_epi32(tail, rowZero + j), base);
                    fixed |= uint64_t{_mm512_mask_cmpeq_epi32_mask(
                                 _mm512_mask_cmpneq_epi32_mask(tail, bounds, infinity),
                                 _mm512_srai_epi32(bounds, 1), through)}
                             << j;
                }
                candidates &= fixed;
            }
            for (; candidates != 0; candidates &= candidates - 1) {
                const auto j = static_cast<uint32_t>(__builtin_ctzll(candidates));
                if (dbm_bound_constant(row[j]) + dbm_bound_constant(dbm[j * n + i]) == 0) {
                    next_[last] = static_cast<int32_t>(j);
                    next_[j] = -1;
                    placed |= uint64_t{1} << j;
                    last = j;
                }
            }
        }
    }

    dbm_detail::ScratchArray<uint32_t, 256> reps_;
    dbm_detail::ScratchArray<int32_t, 256> next_;
    uint32_t count_ = 0;
};

// (a, b) is implied by a path a -> k -> b through another representative.
bool implied_between_reps(const dbm_bound_t* dbm, uint32_t n, ZeroCycleClasses& classes, uint32_t a,
                          uint32_t b, dbm_bound_t ab) {
    const dbm_bound_t* row_a = dbm + a * n;
    for (uint32_t r = 0; r < classes.count(); ++r) {
        const uint32_t k = classes.rep(r);
        if (k == a || k == b) continue;
        const dbm_bound_t ak = row_a[k];
        const dbm_bound_t kb = dbm[k * n + b];
        if (ak != dbm_infinity && kb != dbm_infinity && dbm_bound_add_finite(ak, kb) <= ab)
            return true;
    }
    return false;
}

using dbm_detail::Lanes;
using dbm_detail::load_lanes;

// Matrices whose finite bounds all lie within +-kNarrowLimit also run in
// 16-bit lanes, eight columns at a time: a sum of two such bounds still fits,
// and infinity becomes the largest 16-bit value, above every finite sum that
// matters (a column is tested only where both of its bounds are finite).
using dbm_detail::Lanes16;
using dbm_detail::load_lanes16;
using dbm_detail::store_lanes16;
constexpr int32_t kNarrowLimit = 16000;
constexpr int16_t kNarrowInfinity = INT16_MAX;

// The matrix in 16 bits, or false when a bound does not fit. Eight bounds at
// a time where the machine has the vector instructions for it: packing with
// signed saturation keeps every bound that fits and turns infinity into the
// largest 16-bit value, and the bounds that do not fit are gathered into one
// mask, tested once at the end.
// Sixteen bounds at a time with 512-bit vectors: how many were narrowed, or
// kMisfit when one does not fit.
constexpr uint32_t kMisfit = UINT32_MAX;

__attribute__((target("avx512f"), noinline)) uint32_t narrow_widest(const dbm_bound_t* dbm,
                                                                    uint32_t count, int16_t* out) {
    uint32_t k = 0;
    const __m512i infinity = _mm512_set1_epi32(dbm_infinity);
    const __m512i above = _mm512_set1_epi32(kNarrowLimit);
    const __m512i below = _mm512_set1_epi32(-kNarrowLimit);
    __mmask16 outside = 0;
    for (; k + 16 <= count; k += 16) {
        const __m512i v = _mm512_loadu_si512(dbm + k);
        outside |= _mm512_mask_cmpgt_epi32_mask(_mm512_cmpneq_epi32_mask(v, infinity), v, above) |
                   _mm512_cmplt_epi32_mask(v, below);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm512_cvtsepi32_epi16(v));
    }
    return outside == 0 ? k : kMisfit;
}

bool narrow(const dbm_bound_t* dbm, uint32_t n, int16_t* out) {
    const uint32_t count = n * n;
    uint32_t k = 0;
    if (n >= 16 && dbm_detail::widest_lanes()) {
        k = narrow_widest(dbm, count, out);
        if (k == kMisfit) return false;
    }
#if defined(__SSE2__)
    static_assert(kNarrowInfinity == INT16_MAX);
    const __m128i infinity = _mm_set1_epi32(dbm_infinity);
    const __m128i above = _mm_set1_epi32(kNarrowLimit);
    const __m128i below = _mm_set1_epi32(-kNarrowLimit);
    auto misfits = [&](__m128i v) {
        const __m128i large =
            _mm_andnot_si128(_mm_cmpeq_epi32(v, infinity), _mm_cmpgt_epi32(v, above));
        return _mm_or_si128(large, _mm_cmplt_epi32(v, below));
    };
    __m128i outside = _mm_setzero_si128();
    for (; k + 8 <= count; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dbm + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dbm + k + 4));
        outside = _mm_or_si128(outside, _mm_or_si128(misfits(a), misfits(b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packs_epi32(a, b));
    }
    if (_mm_movemask_epi8(outside) != 0) return false;
#endif
    for (; k < count; ++k) {
        const dbm_bound_t b = dbm[k];
        if (b == dbm_infinity) {
            out[k] = kNarrowInfinity;
        } else if (b > kNarrowLimit || b < -kNarrowLimit) {
            return false;
        } else {
            out[k] = static_cast<int16_t>(b);
        }
    }
    return true;
}

// Four columns of note_implied at once.
inline void note_implied_lanes(int32_t* implied, const dbm_bound_t* row_a, const dbm_bound_t* row_k,
                               Lanes ak) {
    const Lanes kb = load_lanes(row_k);
    const Lanes sum = dbm_detail::add_finite_lanes(ak, kb);
    const Lanes found = load_lanes(implied) | ((sum <= load_lanes(row_a)) & ~(kb == dbm_infinity));
    dbm_detail::store_lanes(implied, found);
}

// Eight columns at once, in 16 bits.
inline void note_implied_lanes(int16_t* implied, const int16_t* row_a, const int16_t* row_k,
                               Lanes16 ak) {
    const Lanes16 kb = load_lanes16(row_k);
    // Wrapping arithmetic: a lane with infinity is formed and discarded.
    const Lanes16 sum = dbm_detail::add_finite_lanes16(ak, kb);
    const Lanes16 found =
        load_lanes16(implied) | ((sum <= load_lanes16(row_a)) & ~(kb == kNarrowInfinity));
    store_lanes16(implied, found);
}

// Every function taking or giving sixteen lanes is inlined into code
// compiled for them, so no such value crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// Sixteen columns at once, in 16 bits, on processors with 256-bit vectors.
typedef int16_t WideLanes16 __attribute__((vector_size(32)));
typedef uint16_t WideLaneWords16 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void note_implied_lanes(int16_t* implied, const int16_t* row_a,
                                                      const int16_t* row_k, WideLanes16 ak) {
    WideLanes16 kb;
    WideLanes16 bound;
    WideLanes16 found;
    std::memcpy(&kb, row_k, sizeof kb);
    std::memcpy(&bound, row_a, sizeof bound);
    std::memcpy(&found, implied, sizeof found);
    const auto sum = reinterpret_cast<WideLanes16>(
        reinterpret_cast<WideLaneWords16>(ak) + reinterpret_cast<WideLaneWords16>(kb) -
        reinterpret_cast<WideLaneWords16>((ak | kb) & 1));
    found |= (sum <= bound) & ~(kb == kNarrowInfinity);
    std::memcpy(implied, &found, sizeof found);
}

// The path bound of two finite bounds, without overflow (a 32-bit sum with
// infinity is formed and then discarded; 16-bit ones add as ints).
inline dbm_bound_t add_finite(dbm_bound_t a, dbm_bound_t b) {
    return dbm_bound_add_finite(a, b);
}
inline int16_t add_finite(int16_t a, int16_t b) {
    return static_cast<int16_t>(a + b - ((a | b) & 1));
}

// A vector with ak in every lane; a 16-bit one from a word that holds ak
// twice, which takes one shuffle instead of an insertion per lane.
inline Lanes broadcast(dbm_bound_t ak) {
    return Lanes{ak, ak, ak, ak};
}
inline Lanes16 broadcast(int16_t ak) {
    const uint32_t pair = static_cast<uint16_t>(ak) * 0x10001u;
    const dbm_detail::LaneWords words = {pair, pair, pair, pair};
    return reinterpret_cast<Lanes16>(words);
}

template <typename V, typename T>
[[gnu::always_inline]] inline V broadcast_as(T ak) {
    if constexpr (sizeof(V) == 32) {
        return V{} + ak;
    } else {
        return broadcast(ak);
    }
}

// Every column b: implied[b] is set when a -> k -> b is as tight as (a, b).
// Rows as wide as a vector or wider go a vector of columns at a time; a last
// group that does not fill one overlaps the one before, which setting flags
// makes harmless.
template <typename T, typename V>
[[gnu::always_inline]] inline void note_implied(T* __restrict implied, const T* __restrict row_a,
                                                const T* __restrict row_k, T ak, uint32_t n,
                                                T infinity) {
    constexpr uint32_t width = sizeof(V) / sizeof(T);
    if (n < width) {
        for (uint32_t b = 0; b < n; ++b) {
            const T kb = row_k[b];
            implied[b] |= static_cast<T>((kb != infinity) & (add_finite(ak, kb) <= row_a[b]));
        }
        return;
    }
    const V lanes = broadcast_as<V>(ak);
    uint32_t b = 0;
    for (; b + width <= n; b += width) note_implied_lanes(implied + b, row_a + b, row_k + b, lanes);
    if (b < n) note_implied_lanes(implied + n - width, row_a + n - width, row_k + n - width, lanes);
}

// The non-redundant edges between representatives, as bits; their number.
template <typename T, typename V>
[[gnu::always_inline]] inline uint32_t edges_between_reps(const T* dbm, uint32_t n,
                                                          ZeroCycleClasses& classes,
                                                          uint32_t* matrix, T infinity) {
    uint32_t count = 0;
    // Row by row: implied[b] notes that some representative k other than a
    // and b gives a path a -> k -> b as tight as (a, b). The paths are
    // gathered for every column at once, a whole row of k at a time. The
    // flags have room for whole vectors, so that clearing them takes a few
    // stores.
    constexpr uint32_t width = sizeof(V) / sizeof(T);
    dbm_detail::ScratchArray<T, 256 + width> implied(n + width);
    const V none{};
    for (uint32_t ra = 0; ra < classes.count(); ++ra) {
        const uint32_t a = classes.rep(ra);
        const T* row_a = dbm + a * n;
        for (uint32_t b = 0; b < n; b += width) std::memcpy(implied.get() + b, &none, sizeof none);
        for (uint32_t rk = 0; rk < classes.count(); ++rk) {
            const uint32_t k = classes.rep(rk);
            const T ak = row_a[k];
            // A pivot whose own edge (a, k) an earlier pivot k' implied
            // adds nothing: wherever a -> k -> b is as tight as (a, b), so
            // is a -> k' -> k -> b, and k' -> b is as tight as k' -> k -> b
            // in a closed zone, so k' implied (a, b) already (k' is not b,
            // or b and k would be one class). In most rows the first few
            // pivots, clock 0 first, imply nearly all the others.
            if (k == a || ak == infinity || implied[k] != 0) continue;
            const T* row_k = dbm + k * n;
            // Column k keeps its flag: (k, k) would make (a, k) imply itself.
            const T kept = implied[k];
            note_implied<T, V>(implied.get(), row_a, row_k, ak, n, infinity);
            implied[k] = kept;
        }
        for (uint32_t rb = 0; rb < classes.count(); ++rb) {
            const uint32_t b = classes.rep(rb);
            if (b == a || row_a[b] == infinity || implied[b]) continue;
            set_bit(matrix, a * n + b);
            ++count;
        }
    }
    return count;
}

#if defined(__SSE2__)
// The same for a 16-bit matrix of at most 32 clocks, with the columns that
// matter in each row taken from bit masks: the pivots k are the finite
// entries of row a (among the representatives), and the edges kept are the
// finite entries that no pivot implied. Most entries of a row are infinite
// or implied, and a mask passes over them without a test each.
constexpr uint32_t kMaskedDimension = 32;

// Bit b set where lane b of the eight (of 16 bits) at p is zero.
inline uint32_t zero_lanes8(const int16_t* p, __m128i zero) {
    const __m128i equal =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(equal, equal))) & 0xff;
}

// Bit b set where row[b] equals value, for the n >= 8 entries of the row;
// the last eight overlap the ones before.
inline uint32_t equal_lanes(const int16_t* row, uint32_t n, int16_t value) {
    const __m128i lanes = _mm_set1_epi16(value);
    uint32_t mask = 0;
    uint32_t b = 0;
    for (; b + 8 <= n; b += 8) mask |= zero_lanes8(row + b, lanes) << b;
    if (b < n) mask |= zero_lanes8(row + n - 8, lanes) << (n - 8);
    return mask;
}

uint32_t edges_between_reps_by_masks(const int16_t* dbm, uint32_t n, ZeroCycleClasses& classes,
                                     uint32_t* matrix) {
    uint32_t reps = 0;
    for (uint32_t r = 0; r < classes.count(); ++r) reps |= 1u << classes.rep(r);
    const uint32_t columns = n == 32 ? ~0u : (1u << n) - 1;
    uint32_t count = 0;
    int16_t implied[kMaskedDimension + 8];
    const Lanes16 none{};
    for (uint32_t ra = 0; ra < classes.count(); ++ra) {
        const uint32_t a = classes.rep(ra);
        const int16_t* row_a = dbm + a * n;
        for (uint32_t b = 0; b < n; b += 8) store_lanes16(implied + b, none);
        const uint32_t finite = ~equal_lanes(row_a, n, kNarrowInfinity) & columns & ~(1u << a);
        for (uint32_t pivots = finite & reps; pivots != 0; pivots &= pivots - 1) {
            const auto k = static_cast<uint32_t>(__builtin_ctz(pivots));
            // As in edges_between_reps: an implied pivot adds nothing.
            if (implied[k] != 0) continue;
            // Column k keeps its flag: (k, k) would make (a, k) imply itself.
            const int16_t kept = implied[k];
            note_implied<int16_t, Lanes16>(implied, row_a, dbm + k * n, row_a[k], n,
                                           kNarrowInfinity);
            implied[k] = kept;
        }
        const uint32_t kept = finite & reps & equal_lanes(implied, n, 0);
        for (uint32_t edges = kept; edges != 0; edges &= edges - 1) {
            set_bit(matrix, a * n + static_cast<uint32_t>(__builtin_ctz(edges)));
        }
        count += static_cast<uint32_t>(__builtin_popcount(kept));
    }
    return count;
}
#endif

__attribute__((target("avx2"), noinline)) uint32_t edges_between_reps16_wide(
    const int16_t* dbm, uint32_t n, ZeroCycleClasses& classes, uint32_t* matrix) {
    return edges_between_reps<int16_t, WideLanes16>(dbm, n, classes, matrix, kNarrowInfinity);
}

// The same for a 16-bit matrix of 33 to 64 clocks on processors with 512-bit
// vectors: a row is two vectors of 32 columns (the second overlapping the
// first), and the flags of a row are the bits of one word.
constexpr uint32_t kWiderDimension = 64;

__attribute__((target("avx512bw"), noinline)) uint32_t edges_between_reps16_wider(
    const int16_t* dbm, uint32_t n, ZeroCycleClasses& classes, uint32_t* matrix) {
    uint64_t reps = 0;
    for (uint32_t r = 0; r < classes.count(); ++r) reps |= uint64_t{1} << classes.rep(r);
    const uint32_t tail = n - 32;
    const __m512i infinity = _mm512_set1_epi16(kNarrowInfinity);
    const __m512i one = _mm512_set1_epi16(1);
    uint32_t count = 0;
    for (uint32_t ra = 0; ra < classes.count(); ++ra) {
        const uint32_t a = classes.rep(ra);
        const int16_t* row_a = dbm + a * n;
        const __m512i low_a = _mm512_loadu_si512(row_a);
        const __m512i high_a = _mm512_loadu_si512(row_a + tail);
        const uint64_t finite = (uint64_t{_mm512_cmpneq_epi16_mask(low_a, infinity)} |
                                 (uint64_t{_mm512_cmpneq_epi16_mask(high_a, infinity)} << tail)) &
                                ~(uint64_t{1} << a) & reps;
        uint64_t implied = 0;
        for (uint64_t pivots = finite; pivots != 0; pivots &= pivots - 1) {
            const auto k = static_cast<uint32_t>(__builtin_ctzll(pivots));
            // As in edges_between_reps: an implied pivot adds nothing.
            if ((implied >> k) & 1) continue;
            const int16_t* row_k = dbm + k * n;
            const __m512i ak = _mm512_set1_epi16(row_a[k]);
            // Wrapping arithmetic: a lane with infinity is formed and
            // discarded.
            const __m512i low_k = _mm512_loadu_si512(row_k);
            const __m512i high_k = _mm512_loadu_si512(row_k + tail);
            const __m512i low_sum = _mm512_sub_epi16(
                _mm512_add_epi16(ak, low_k), _mm512_and_si512(_mm512_or_si512(ak, low_k), one));
            const __m512i high_sum = _mm512_sub_epi16(
                _mm512_add_epi16(ak, high_k), _mm512_and_si512(_mm512_or_si512(ak, high_k), one));
            const uint64_t low = _mm512_mask_cmple_epi16_mask(
                _mm512_cmpneq_epi16_mask(low_k, infinity), low_sum, low_a);
            const uint64_t high = _mm512_mask_cmple_epi16_mask(
                _mm512_cmpneq_epi16_mask(high_k, infinity), high_sum, high_a);
            // Column k keeps its flag: (k, k) would make (a, k) imply itself.
            implied |= (low | (high << tail)) & ~(uint64_t{1} << k);
        }
        const uint64_t kept = finite & ~implied;
        for (uint64_t edges = kept; edges != 0; edges &= edges - 1) {
            set_bit(matrix, a * n + static_cast<uint32_t>(__builtin_ctzll(edges)));
        }
        count += static_cast<uint32_t>(__builtin_popcountll(kept));
    }
    return count;
}

__attribute__((noinline)) uint32_t edges_between_reps16_narrow(const int16_t* dbm, uint32_t n,
                                                               ZeroCycleClasses& classes,
                                                               uint32_t* matrix) {
    return edges_between_reps<int16_t, Lanes16>(dbm, n, classes, matrix, kNarrowInfinity);
}

// The edges of a 16-bit matrix, by masks where they fit in one, else a row
// of sixteen columns at a time where the processor has the vectors for it
// (packing a zone of some fifty clocks costs half as much).
uint32_t edges_between_reps16(const int16_t* dbm, uint32_t n, ZeroCycleClasses& classes,
                              uint32_t* matrix) {
#if defined(__SSE2__)
    if (n <= kMaskedDimension) return edges_between_reps_by_masks(dbm, n, classes, matrix);
#endif
    if (n > kMaskedDimension && n <= kWiderDimension && dbm_detail::widest_lanes()) {
        return edges_between_reps16_wider(dbm, n, classes, matrix);
    }
    if (n >= 16 && dbm_detail::wide_lanes()) {
        return edges_between_reps16_wide(dbm, n, classes, matrix);
    }
    return edges_between_reps16_narrow(dbm, n, classes, matrix);
}

}  // namespace

uint32_t dbm_minimal_graph(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix) {
    if (n < 2) {
        if (n == 1) matrix[0] = 0;
        return 0;
    }
    if (n == 2) {
        if (dbm[2] == dbm_infinity) {
            matrix[0] = 1u << 1;  // (0, 1)
            return 1;
        }
        matrix[0] = (1u << 1) | (1u << 2);  // (0, 1) and (1, 0)
        return 2;
    }
    std::memset(matrix, 0, dbm_bit_matrix_words(n) * sizeof(uint32_t));
    ZeroCycleClasses classes(dbm, n);
    uint32_t count;
    dbm_detail::ScratchArray<int16_t, 4096> narrowed(n >= 8 ? n * n : 0);
    if (n >= 8 && narrow(dbm, n, narrowed.get())) {
        count = edges_between_reps16(narrowed.get(), n, classes, matrix);
    } else {
        count = edges_between_reps<dbm_bound_t, Lanes>(dbm, n, classes, matrix, dbm_infinity);
    }
    // One cycle through every class with more than one member.
    for (uint32_t r = 0; r < classes.count(); ++r) {
        const uint32_t rep = classes.rep(r);
        uint32_t m = rep;
        for (int32_t next = classes.next(rep); next >= 0; next = classes.next(m)) {
            set_bit(matrix, m * n + static_cast<uint32_t>(next));
            ++count;
            m = static_cast<uint32_t>(next);
        }
        if (m != rep) {
            set_bit(matrix, m * n + rep);
            ++count;
        }
    }
    return count;
}

uint32_t dbm_drop_implied_lower_bounds(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix,
                                       uint32_t count) {
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm[i] >= dbm_le_zero && test_bit(matrix, i)) {
            matrix[i >> 5] &= ~(1u << (i & 31));
            --count;
        }
    }
    return count;
}

uint32_t dbm_restore_lower_bounds(uint32_t* matrix, const dbm_bound_t* dbm, uint32_t n,
                                  uint32_t count) {
    if (n == 0) return count;
    ZeroCycleClasses classes(dbm, n);
    for (uint32_t r = 1; r < classes.count(); ++r) {
        const uint32_t rep = classes.rep(r);
        if (dbm[rep] != dbm_le_zero || test_bit(matrix, rep)) continue;
        if (implied_between_reps(dbm, n, classes, 0, rep, dbm_le_zero)) continue;
        set_bit(matrix, rep);
        ++count;
    }
    const int32_t first_member = classes.next(0);
    if (first_member > 0) {
        if (!test_bit(matrix, static_cast<uint32_t>(first_member))) {
            set_bit(matrix, static_cast<uint32_t>(first_member));
            ++count;
        }
    }
    return count;
}

void dbm_bits_to_pairs(const uint32_t* matrix, uint32_t count, uint32_t* out, uint32_t n) {
    for (uint32_t w = 0; count != 0; ++w) {
        for (uint32_t bits = matrix[w]; bits != 0 && count != 0; bits &= bits - 1) {
            const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
            *out++ = (k / n) | ((k % n) << 16);
            --count;
        }
    }
}
