#ifndef TESSEL_BASE_WORD_ARRAY_H
#define TESSEL_BASE_WORD_ARRAY_H

// Fill, copy, compare and sort arrays of 32-bit words. Zones, state vectors
// and stored states all go through these, so they are inline and work in
// groups of eight words after the n mod 8 leading ones. Forced inline: the
// link-time optimiser of the whole server, its budget for the program's
// growth spent, left copies and comparisons out of line on the search's
// paths.
//
// Callers copy arrays below base_block_copy_threshold words with
// base_copy_words and larger ones with a block memory copy.

#include <cstdint>

constexpr uint32_t base_block_copy_threshold = 180;

// Writes value into p[0..n) and returns p + n.
[[gnu::always_inline]] inline uint32_t* base_fill_words(uint32_t* p, uint32_t n, uint32_t value) {
    uint32_t lead = n & 7;
    for (uint32_t i = 0; i < lead; ++i) *p++ = value;
    for (n >>= 3; n != 0; --n, p += 8) {
        p[0] = value;
        p[1] = value;
        p[2] = value;
        p[3] = value;
        p[4] = value;
        p[5] = value;
        p[6] = value;
        p[7] = value;
    }
    return p;
}

// Copies n words; the arrays must not overlap.
[[gnu::always_inline]] inline void base_copy_words(uint32_t* __restrict dst,
                                                   const uint32_t* __restrict src, uint32_t n) {
    uint32_t lead = n & 7;
    for (uint32_t i = 0; i < lead; ++i) *dst++ = *src++;
    for (n >>= 3; n != 0; --n, dst += 8, src += 8) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[3];
        dst[4] = src[4];
        dst[5] = src[5];
        dst[6] = src[6];
        dst[7] = src[7];
    }
}

// 0 exactly when every word of p[0..n) equals value; otherwise some non-zero
// word (only its being non-zero means anything).
[[gnu::always_inline]] inline uint32_t base_words_differ_from(const uint32_t* p, uint32_t n,
                                                              uint32_t value) {
    uint32_t diff = 0;
    uint32_t lead = n & 7;
    for (uint32_t i = 0; i < lead; ++i) diff |= *p++ ^ value;
    if (diff != 0) return diff;
    for (n >>= 3; n != 0; --n, p += 8) {
        diff |= (p[0] ^ value) | (p[1] ^ value) | (p[2] ^ value) | (p[3] ^ value) | (p[4] ^ value) |
                (p[5] ^ value) | (p[6] ^ value) | (p[7] ^ value);
    }
    return diff;
}

// True when a and b are the same pointer or hold equal words; false when
// exactly one of them is null.
[[gnu::always_inline]] inline bool base_words_equal(const uint32_t* a, const uint32_t* b,
                                                    uint32_t n) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    uint32_t diff = 0;
    uint32_t lead = n & 7;
    for (uint32_t i = 0; i < lead; ++i) diff |= a[i] ^ b[i];
    if (diff != 0) return false;
    a += lead;
    b += lead;
    for (n >>= 3; n != 0; --n, a += 8, b += 8) {
        diff = (a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) |
               (a[5] ^ b[5]) | (a[6] ^ b[6]) | (a[7] ^ b[7]);
        if (diff != 0) return false;
    }
    return true;
}

// Sorts n words in place, ascending as unsigned values.
void base_sort_words(uint32_t* p, uint32_t n);

// Signed views for the zone library, whose bounds are signed 32-bit words.
// Signed and unsigned variants of one integer type may alias each other.
[[gnu::always_inline]] inline int32_t* base_fill_words(int32_t* p, uint32_t n, int32_t value) {
    return reinterpret_cast<int32_t*>(
        base_fill_words(reinterpret_cast<uint32_t*>(p), n, static_cast<uint32_t>(value)));
}
[[gnu::always_inline]] inline void base_copy_words(int32_t* __restrict dst,
                                                   const int32_t* __restrict src, uint32_t n) {
    base_copy_words(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src), n);
}
[[gnu::always_inline]] inline uint32_t base_words_differ_from(const int32_t* p, uint32_t n,
                                                              int32_t value) {
    return base_words_differ_from(reinterpret_cast<const uint32_t*>(p), n,
                                  static_cast<uint32_t>(value));
}
[[gnu::always_inline]] inline bool base_words_equal(const int32_t* a, const int32_t* b,
                                                    uint32_t n) {
    return base_words_equal(reinterpret_cast<const uint32_t*>(a),
                            reinterpret_cast<const uint32_t*>(b), n);
}

#endif
