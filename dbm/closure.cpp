#include "dbm/closure.h"

#include <immintrin.h>

#include "dbm/lane_choice.h"
#include "dbm/max_constants.h"
#include "dbm/relax_row.h"
#include "dbm/scratch.h"
#include "dbm/wide_lanes.h"

using dbm_detail::relax_row;

namespace {

// One pivot over every other row; false as soon as a diagonal entry says the
// zone is empty.
inline bool close_through(dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    const dbm_bound_t* rk = dbm + k * n;
    dbm_bound_t* ri = dbm;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        if (i == k) continue;
        dbm_bound_t ik = ri[k];
        if (ik != dbm_infinity) relax_row(ri, rk, ik, n);
        if (ri[i] < dbm_le_zero) return false;
    }
    return true;
}

}  // namespace

namespace {

bool close_all_on_lanes(dbm_bound_t* dbm, uint32_t n);
bool close_touched_on_lanes(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched);
__attribute__((target("avx512f"), noinline)) bool close_sparse_widest(dbm_bound_t* dbm, uint32_t n,
                                                                      const uint32_t* touched);

}  // namespace

bool dbm_close(dbm_bound_t* dbm, uint32_t n) {
    if (n == 1 && dbm[0] < dbm_le_zero) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    if (!close_all_on_lanes(dbm, n)) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    return true;
}

bool dbm_close_clock(dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    if (!close_through(dbm, n, k)) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    return true;
}

bool dbm_close_touched(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched) {
    if (n <= 1) return true;
    if (!close_touched_on_lanes(dbm, n, touched)) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    return true;
}

bool dbm_close_touched_reference_last(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched) {
    if (n <= 1) return true;
    if (n > 16 && n <= 64 && dbm_detail::widest_lanes()) {
        if (close_sparse_widest(dbm, n, touched)) return true;
        dbm[0] = dbm_empty_mark;
        return false;
    }
    const uint32_t words = dbm_detail::touched_words(n);
    dbm_detail::TouchedBits others(words);
    for (uint32_t w = 0; w < words; ++w) others[w] = w == 0 ? touched[0] & ~1u : touched[w];
    const bool reference = (touched[0] & 1) != 0;
    if (!close_touched_on_lanes(dbm, n, others.get())) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    if (!reference) return true;
    for (uint32_t w = 0; w < words; ++w) others[w] = 0;
    others[0] = 1;
    if (!close_touched_on_lanes(dbm, n, others.get())) {
        dbm[0] = dbm_empty_mark;
        return false;
    }
    return true;
}

namespace {

// The row loops below are inlined into versions for four and for eight
// lanes; no eight-lane value crosses a call (the warning about passing them
// comes at the end of the file).
#pragma GCC diagnostic ignored "-Wpsabi"

// relax_row on lanes of type V; the four-lane one also takes shorter rows.
template <typename V>
[[gnu::always_inline]] inline void relax_on(dbm_bound_t* __restrict ri,
                                            const dbm_bound_t* __restrict rk, dbm_bound_t ik,
                                            uint32_t n) {
    if constexpr (dbm_detail::LaneTraits<V>::width == 4) {
        relax_row(ri, rk, ik, n);
    } else {
        dbm_detail::relax_row_wide<V>(ri, rk, ik, n);
    }
}

template <typename V>
[[gnu::always_inline]] inline void close_pair(dbm_bound_t* dbm, uint32_t n, uint32_t i,
                                              uint32_t j) {
    const dbm_bound_t d = dbm[i * n + j];
    const dbm_bound_t* rj = dbm + j * n;
    // Paths i -> j -> k.
    relax_on<V>(dbm + i * n, rj, d, n);
    // Paths r -> i -> j -> k; a row whose entry (r, j) does not improve keeps
    // every entry, because the old (r, j) already bounded those paths.
    dbm_bound_t* rr = dbm;
    for (uint32_t r = 0; r < n; ++r, rr += n) {
        if (r == j) continue;  // (j, i) + d never beats (j, j)
        dbm_bound_t ri = rr[i];
        if (ri == dbm_infinity) continue;
        dbm_bound_t t = dbm_bound_add_finite(ri, d);
        if (t < rr[j]) {
            rr[j] = t;
            relax_on<V>(rr, rj, t, n);
        }
    }
}

template <typename V>
[[gnu::always_inline]] inline void close_rows(dbm_bound_t* dbm, uint32_t n, const uint32_t* rows,
                                              uint32_t count, const int32_t* first,
                                              const int32_t* second) {
    for (uint32_t k = 0; k < n; ++k) {
        if (first[k] == dbm_no_max_constant && second[k] == dbm_no_max_constant) continue;
        const dbm_bound_t* rk = dbm + k * n;
        for (uint32_t r = 0; r < count; ++r) {
            const uint32_t i = rows[r];
            if (i == k) continue;
            dbm_bound_t* ri = dbm + i * n;
            const dbm_bound_t ik = ri[k];
            if (ik != dbm_infinity) relax_on<V>(ri, rk, ik, n);
        }
    }
}

// The same on eight lanes, for processors that have them.
__attribute__((target("avx2"), noinline)) void close_pair_wide(dbm_bound_t* dbm, uint32_t n,
                                                               uint32_t i, uint32_t j) {
    // Only rows that fill eight lanes come here.
    if (n < dbm_detail::LaneTraits<dbm_detail::Lanes8>::width) __builtin_unreachable();
    close_pair<dbm_detail::Lanes8>(dbm, n, i, j);
}

__attribute__((target("avx2"), noinline)) void close_rows_wide(dbm_bound_t* dbm, uint32_t n,
                                                               const uint32_t* rows, uint32_t count,
                                                               const int32_t* first,
                                                               const int32_t* second) {
    if (n < dbm_detail::LaneTraits<dbm_detail::Lanes8>::width) __builtin_unreachable();
    close_rows<dbm_detail::Lanes8>(dbm, n, rows, count, first, second);
}

__attribute__((noinline)) void close_pair_narrow(dbm_bound_t* dbm, uint32_t n, uint32_t i,
                                                 uint32_t j) {
    close_pair<dbm_detail::Lanes>(dbm, n, i, j);
}

__attribute__((noinline)) void close_rows_narrow(dbm_bound_t* dbm, uint32_t n, const uint32_t* rows,
                                                 uint32_t count, const int32_t* first,
                                                 const int32_t* second) {
    close_rows<dbm_detail::Lanes>(dbm, n, rows, count, first, second);
}

// close_through on lanes of type V.
template <typename V>
[[gnu::always_inline]] inline bool close_through_on(dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    const dbm_bound_t* rk = dbm + k * n;
    dbm_bound_t* ri = dbm;
    for (uint32_t i = 0; i < n; ++i, ri += n) {
        if (i == k) continue;
        const dbm_bound_t ik = ri[k];
        if (ik != dbm_infinity) relax_on<V>(ri, rk, ik, n);
        if (ri[i] < dbm_le_zero) return false;
    }
    return true;
}

// Through every clock, or every clock marked in touched; false (the matrix
// not yet marked) as soon as the zone is found empty.
template <typename V>
[[gnu::always_inline]] inline bool close_on(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched) {
    if (touched == nullptr) {
        for (uint32_t k = 0; k < n; ++k) {
            if (!close_through_on<V>(dbm, n, k)) return false;
        }
        return true;
    }
    const uint32_t words = (n + 31) / 32;
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bits = touched[w]; bits != 0; bits &= bits - 1) {
            const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
            if (k >= n) break;
            if (!close_through_on<V>(dbm, n, k)) return false;
        }
    }
    return true;
}

__attribute__((target("avx2"), noinline)) bool close_wide(dbm_bound_t* dbm, uint32_t n,
                                                          const uint32_t* touched) {
    if (n < dbm_detail::LaneTraits<dbm_detail::Lanes8>::width) __builtin_unreachable();
    return close_on<dbm_detail::Lanes8>(dbm, n, touched);
}

// One group of sixteen entries of relax_row: the shortened entries of ri
// from kj and cur, the pivot row's and row i's entries.
__attribute__((target("avx512f"), always_inline)) inline __m512i relaxed16(__m512i lanes,
                                                                           __m512i kj,
                                                                           __m512i cur) {
    // Wrapping arithmetic: a sum with infinity is formed and dropped.
    const __m512i sum =
        _mm512_sub_epi32(_mm512_add_epi32(lanes, kj),
                         _mm512_and_si512(_mm512_or_si512(lanes, kj), _mm512_set1_epi32(1)));
    const __mmask16 take = _mm512_mask_cmplt_epi32_mask(
        _mm512_cmpneq_epi32_mask(kj, _mm512_set1_epi32(dbm_infinity)), sum, cur);
    return _mm512_mask_mov_epi32(cur, take, sum);
}

// relax_row on sixteen lanes, for rows of at least sixteen entries. A last
// group that does not fill them overlaps the one before, and both are read
// before either is written (see for_each_group_read_first).
__attribute__((target("avx512f"), always_inline)) inline void relax_row_widest(
    dbm_bound_t* __restrict ri, const dbm_bound_t* __restrict rk, dbm_bound_t ik, uint32_t n) {
    const __m512i lanes = _mm512_set1_epi32(ik);
    auto load = [](const dbm_bound_t* p) __attribute__((always_inline, target("avx512f"))) {
        return _mm512_loadu_si512(p);
    };
    if (n % 16 == 0) {
        for (uint32_t j = 0; j < n; j += 16) {
            _mm512_storeu_si512(ri + j, relaxed16(lanes, load(rk + j), load(ri + j)));
        }
        return;
    }
    uint32_t j = 0;
    for (; j + 32 <= n; j += 16) {
        _mm512_storeu_si512(ri + j, relaxed16(lanes, load(rk + j), load(ri + j)));
    }
    const uint32_t t = n - 16;
    const __m512i last = relaxed16(lanes, load(rk + j), load(ri + j));
    const __m512i tail = relaxed16(lanes, load(rk + t), load(ri + t));
    _mm512_storeu_si512(ri + j, last);
    _mm512_storeu_si512(ri + t, tail);
}

__attribute__((target("avx512f"), noinline)) bool close_widest(dbm_bound_t* dbm, uint32_t n,
                                                               const uint32_t* touched) {
    auto through = [&](uint32_t k) __attribute__((always_inline, target("avx512f"))) {
        const dbm_bound_t* rk = dbm + k * n;
        dbm_bound_t* ri = dbm;
        for (uint32_t i = 0; i < n; ++i, ri += n) {
            if (i == k) continue;
            const dbm_bound_t ik = ri[k];
            // The diagonal entry the row gets, worked out from what was
            // there before: read back from the row just written, it would
            // wait for the write.
            dbm_bound_t ii = ri[i];
            if (ik != dbm_infinity) {
                const dbm_bound_t ki = rk[i];
                if (ki != dbm_infinity && dbm_bound_add_finite(ik, ki) < ii) {
                    ii = dbm_bound_add_finite(ik, ki);
                }
                relax_row_widest(ri, rk, ik, n);
            }
            if (ii < dbm_le_zero) return false;
        }
        return true;
    };
    if (touched == nullptr) {
        for (uint32_t k = 0; k < n; ++k) {
            if (!through(k)) return false;
        }
        return true;
    }
    const uint32_t words = (n + 31) / 32;
    for (uint32_t w = 0; w < words; ++w) {
        for (uint32_t bits = touched[w]; bits != 0; bits &= bits - 1) {
            const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
            if (k >= n) break;
            if (!through(k)) return false;
        }
    }
    return true;
}

// The order in which a depth-first search along the finite entries of the
// rows finishes the pivots (the reference clock aside): pivoting a clock
// after every clock it has a path to, a graph without cycles costs one row
// relaxation per edge, where the order of the clocks' numbers costs one per
// pair of a clock and a clock with a path to it. Any order closes the
// matrix; this one only makes the pivots cheaper.
uint32_t finishing_order(const uint64_t* rows, uint64_t pivots, uint8_t* order) {
    uint32_t count = 0;
    uint64_t unseen = pivots;
    uint8_t stack[64];
    for (uint64_t roots = pivots; roots != 0; roots &= roots - 1) {
        const auto root = static_cast<uint32_t>(__builtin_ctzll(roots));
        if ((unseen >> root & 1) == 0) continue;
        unseen &= ~(uint64_t{1} << root);
        uint32_t depth = 0;
        stack[depth++] = static_cast<uint8_t>(root);
        while (depth > 0) {
            const uint32_t v = stack[depth - 1];
            const uint64_t next = rows[v] & unseen;
            if (next != 0) {
                const auto w = static_cast<uint32_t>(__builtin_ctzll(next));
                unseen &= ~(uint64_t{1} << w);
                stack[depth++] = static_cast<uint8_t>(w);
            } else {
                order[count++] = static_cast<uint8_t>(v);
                --depth;
            }
        }
    }
    return count;
}

// close_touched with the reference clock last, on sixteen lanes, for 17 to
// 64 clocks. Each row's finite entries and each column's are kept as the
// bits of one word, so that a pivot visits only the rows with a finite entry
// in its column instead of reading that entry in every row: relaxing row i
// through pivot k makes exactly the entries finite that are finite in row
// k. The other pivots go in finishing_order.
__attribute__((target("avx512f"), noinline)) bool close_sparse_widest(dbm_bound_t* dbm, uint32_t n,
                                                                      const uint32_t* touched) {
    uint64_t rows[64];
    uint64_t columns[64];
    const __m512i infinity = _mm512_set1_epi32(dbm_infinity);
    const uint32_t last = n - 16;
    for (uint32_t j = 0; j < n; ++j) columns[j] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const dbm_bound_t* ri = dbm + i * n;
        uint64_t finite = 0;
        for (uint32_t j = 0; j + 16 <= n; j += 16) {
            finite |= uint64_t{_mm512_cmpneq_epi32_mask(_mm512_loadu_si512(ri + j), infinity)} << j;
        }
        finite |= uint64_t{_mm512_cmpneq_epi32_mask(_mm512_loadu_si512(ri + last), infinity)}
                  << last;
        rows[i] = finite;
        for (; finite != 0; finite &= finite - 1) {
            columns[__builtin_ctzll(finite)] |= uint64_t{1} << i;
        }
    }
    // The last pivot leaves no later one to need the columns.
    auto through = [&](uint32_t k, bool lastPivot)
        __attribute__((always_inline, target("avx512f"))) {
        const dbm_bound_t* rk = dbm + k * n;
        const uint64_t fromK = rows[k];
        for (uint64_t pending = columns[k] & ~(uint64_t{1} << k); pending != 0;
             pending &= pending - 1) {
            const auto i = static_cast<uint32_t>(__builtin_ctzll(pending));
            dbm_bound_t* ri = dbm + i * n;
            const dbm_bound_t ik = ri[k];
            // As in close_widest.
            dbm_bound_t ii = ri[i];
            const dbm_bound_t ki = rk[i];
            if (ki != dbm_infinity && dbm_bound_add_finite(ik, ki) < ii) {
                ii = dbm_bound_add_finite(ik, ki);
            }
            relax_row_widest(ri, rk, ik, n);
            if (ii < dbm_le_zero) return false;
            if (lastPivot) continue;
            for (uint64_t added = fromK & ~rows[i]; added != 0; added &= added - 1) {
                columns[__builtin_ctzll(added)] |= uint64_t{1} << i;
            }
            rows[i] |= fromK;
        }
        return true;
    };
    uint64_t pivots = touched[0] & ~1u;
    if (n > 32) pivots |= uint64_t{touched[1]} << 32;
    if (n < 64) pivots &= (uint64_t{1} << n) - 1;
    uint8_t order[64];
    const uint32_t count = finishing_order(rows, pivots, order);
    const bool reference = (touched[0] & 1) != 0;
    for (uint32_t t = 0; t < count; ++t) {
        if (!through(order[t], !reference && t + 1 == count)) return false;
    }
    return !reference || through(0, true);
}

__attribute__((noinline)) bool close_narrow(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched) {
    return close_on<dbm_detail::Lanes>(dbm, n, touched);
}

// Rows this long are worth eight lanes.
bool use_wide_lanes(uint32_t n) {
    return n >= dbm_detail::LaneTraits<dbm_detail::Lanes8>::width && dbm_detail::wide_lanes();
}

// Rows this long are worth sixteen lanes.
bool use_widest_lanes(uint32_t n) {
    return n > 16 && dbm_detail::widest_lanes();
}

bool close_all_on_lanes(dbm_bound_t* dbm, uint32_t n) {
    if (use_widest_lanes(n)) return close_widest(dbm, n, nullptr);
    return use_wide_lanes(n) ? close_wide(dbm, n, nullptr) : close_narrow(dbm, n, nullptr);
}

bool close_touched_on_lanes(dbm_bound_t* dbm, uint32_t n, const uint32_t* touched) {
    if (use_widest_lanes(n)) return close_widest(dbm, n, touched);
    return use_wide_lanes(n) ? close_wide(dbm, n, touched) : close_narrow(dbm, n, touched);
}

}  // namespace

void dbm_close_pair(dbm_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j) {
    if (n <= 2) return;
    if (use_wide_lanes(n)) {
        close_pair_wide(dbm, n, i, j);
    } else {
        close_pair_narrow(dbm, n, i, j);
    }
}

void dbm_close_bounded_clocks(dbm_bound_t* dbm, uint32_t n, const int32_t* first,
                              const int32_t* second) {
    for (uint32_t k = 0; k < n; ++k) {
        if (first[k] == dbm_no_max_constant && second[k] == dbm_no_max_constant) continue;
        const dbm_bound_t* rk = dbm + k * n;
        dbm_bound_t* ri = dbm;
        for (uint32_t i = 0; i < n; ++i, ri += n) {
            if (i == k) continue;
            dbm_bound_t ik = ri[k];
            if (ik != dbm_infinity) relax_row(ri, rk, ik, n);
        }
    }
}

void dbm_close_rows(dbm_bound_t* dbm, uint32_t n, const uint32_t* rows, uint32_t count,
                    const int32_t* first, const int32_t* second) {
    if (use_wide_lanes(n)) {
        close_rows_wide(dbm, n, rows, count, first, second);
    } else {
        close_rows_narrow(dbm, n, rows, count, first, second);
    }
}

bool dbm_is_closed(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const dbm_bound_t* ri = dbm + i * n;
        for (uint32_t k = 0; k < n; ++k) {
            dbm_bound_t ik = ri[k];
            if (ik == dbm_infinity) continue;
            const dbm_bound_t* rk = dbm + k * n;
            for (uint32_t j = 0; j < n; ++j) {
                dbm_bound_t kj = rk[j];
                if (kj != dbm_infinity && ri[j] > dbm_bound_add_finite(ik, kj)) return false;
            }
        }
    }
    return true;
}
