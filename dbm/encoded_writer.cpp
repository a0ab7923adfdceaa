/*
 * Turns a bound matrix into a compact word block, choosing among a bare header, a full copy
 * without the diagonal, and a minimal graph stored as index pairs or as a bit matrix. Both entry
 * points wrap the caller's allocator in a Destination, send small or unconstrained zones to short
 * forms, and otherwise compute sizes before allocating once. The header word records the chosen
 * layout, and the values follow in row-major order, so positions need not be stored with them.
 */
#include "dbm/encoded_writer.h"

#include <cstring>

#include "dbm/encoded_layout.h"
#include "dbm/minimal_graph.h"
#include "dbm/properties.h"
#include "dbm/scratch.h"

using namespace dbm_detail;

namespace {

struct Destination {
    void* context;
    dbm_allocate_words_t allocate;
    uint32_t prefix;

    // Allocates prefix + size words; the block starts at word prefix.
    uint32_t* take(uint32_t size, uint32_t*& block) const {
        // The returned pointer is the start of the array, not of the block, so the caller gets its
        // prefix words back with it.
        uint32_t* array = allocate(prefix + size, context);
        block = array + prefix;
        return array;
    }
};

inline uint32_t low_half(dbm_bound_t b) {
    return static_cast<uint32_t>(b) & 0xffff;
}

// Two 16-bit values per word, the first in the low half; a word whose high
// half is never written keeps 0 there.
inline void put_value(uint32_t* values, uint32_t t, uint32_t v, bool values16) {
    // Calls must come in increasing t: an even t overwrites the whole word, clearing its high
    // half, and the odd t after it only ORs into that half. For example, t = 4 sets word 2 and t =
    // 5 fills its upper 16 bits.
    if (!values16) {
        values[t] = v;
    } else if ((t & 1) == 0) {
        values[t >> 1] = v & 0xffff;
    } else {
        values[t >> 1] |= v << 16;
    }
}

// Folds a negative b to -b - 1, so -5 gives 4, and infinity to 0 because it is stored as its own
// 16-bit code.
inline uint32_t small_magnitude(dbm_bound_t b) {
    return b == dbm_infinity ? 0 : static_cast<uint32_t>(b ^ (b >> 31));
}

uint32_t* write_small(const dbm_bound_t* dbm, uint32_t n, const Destination& out) {
    uint32_t* block;
    if (n < 2) {
        uint32_t* array = out.take(1, block);
        block[0] = n;
        return array;
    }
    const dbm_bound_t lower = dbm[1];  // (0, 1)
    const dbm_bound_t upper = dbm[2];  // (1, 0)
    if (lower == dbm_le_zero && upper == dbm_infinity) {
        uint32_t* array = out.take(1, block);
        block[0] = 2 | dbm_encoded_minimal | dbm_encoded_pair_list;
        return array;
    }
    // The OR is at least as large as either operand, so passing this one test proves that both
    // bounds fit.
    if ((small_magnitude(lower) | small_magnitude(upper)) < encoded_infinity16) {
        uint32_t* array = out.take(2, block);
        block[0] = 2 | dbm_encoded_16bit;
        const uint32_t a = lower == dbm_infinity ? encoded_infinity16 : low_half(lower);
        const uint32_t b = upper == dbm_infinity ? encoded_infinity16 : low_half(upper);
        block[1] = a | (b << 16);
        return array;
    }
    uint32_t* array = out.take(3, block);
    block[0] = 2;
    block[1] = static_cast<uint32_t>(lower);
    block[2] = static_cast<uint32_t>(upper);
    return array;
}

uint32_t* write_unconstrained(uint32_t n, const Destination& out) {
    uint32_t* block;
    uint32_t* array = out.take(1, block);
    block[0] = n | dbm_encoded_minimal | dbm_encoded_pair_list;
    return array;
}

inline bool use_16bit(const dbm_bound_t* dbm, uint32_t n, bool allow16) {
    return allow16 && dbm_bound_magnitude(dbm, n) < encoded_infinity16;
}

// Counts the header plus all off-diagonal entries, with s = 1 for two values per word, rounded up.
// For n = 3 that is 1 + 6 = 7 words at s = 0 and 1 + 3 = 4 at s = 1.
inline uint32_t full_copy_size(uint32_t n, uint32_t s) {
    return 1 + ((n * (n - 1) + s) >> s);
}

uint32_t* write_full_copy(const dbm_bound_t* dbm, uint32_t n, bool values16,
                          const Destination& out) {
    uint32_t* block;
    uint32_t* array = out.take(full_copy_size(n, values16 ? 1 : 0), block);
    block[0] = n | (values16 ? dbm_encoded_16bit : 0);
    uint32_t* values = block + 1;
    uint32_t t = 0;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const dbm_bound_t b = dbm[i * n + j];
            const uint32_t v = !values16           ? static_cast<uint32_t>(b)
                               : b == dbm_infinity ? encoded_infinity16
                                                   : low_half(b);
            put_value(values, t++, v, values16);
        }
    }
    return array;
}

// n >= 3 and count >= 1: the smallest of pair list, bit matrix and full copy.
uint32_t* write_minimal(const dbm_bound_t* dbm, uint32_t n, const uint32_t* matrix, uint32_t count,
                        bool allow16, const Destination& out) {
    const bool values16 = use_16bit(dbm, n, allow16);
    const uint32_t s = values16 ? 1 : 0;
    // The count sits in the header from bit 22 up, which leaves 10 bits; from 1024 on it needs a
    // word of its own.
    const uint32_t count_word = count >= 1024 ? 1 : 0;
    const uint32_t head = 1 + count_word + ((count + s) >> s);
    const uint32_t matrix_words = dbm_bit_matrix_words(n);
    const uint32_t matrix_size = head + matrix_words;
    const uint32_t full_size = full_copy_size(n, s);
    const uint32_t width = n <= 16 ? 0 : n <= 256 ? 1 : 2;
    // A pair takes 8 << width bits, and the 64-bit product keeps a large count from overflowing.
    // With n = 10, count = 12 and 16-bit values, head is 7 and the pairs take 96 bits or 3 words:
    // 10 words against 46 for a full copy.
    const uint32_t pair_words = static_cast<uint32_t>(((uint64_t{count} << (width + 3)) + 31) / 32);
    const uint32_t pair_size = head + pair_words;

    // On a tie the bit matrix wins over the pair list, and the full copy wins over both.
    const bool pairs = pair_size < matrix_size && pair_size < full_size;
    if (!pairs && matrix_size >= full_size) return write_full_copy(dbm, n, values16, out);

    uint32_t* block;
    uint32_t* array = out.take(pairs ? pair_size : matrix_size, block);
    uint32_t header = n | dbm_encoded_minimal | (values16 ? dbm_encoded_16bit : 0);
    if (pairs) header |= dbm_encoded_pair_list | (width << 19);
    if (count_word) {
        block[0] = header | dbm_encoded_count_word;
        block[1] = count;
    } else {
        block[0] = header | (count << 22);
    }
    uint32_t* values = block + 1 + count_word;
    uint32_t* rest = values + value_words(count, values16);
    const uint32_t index_bits = 4u << width;
    const uint32_t per_word = 32 / (2 * index_bits);
    // Pairs are ORed into place below, so their words must start at zero.
    if (pairs) std::memset(rest, 0, pair_words * sizeof(uint32_t));

    uint32_t t = 0;
    // One value is written per set bit, so count, which sized the block, must equal the number of
    // bits set in matrix.
    for (uint32_t w = 0; w < matrix_words; ++w) {
        for (uint32_t bits = matrix[w]; bits != 0; bits &= bits - 1, ++t) {
            // Bit k of the graph is entry k of the matrix.
            const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
            // Infinity is not translated here as it is in write_full_copy, so the graph may only
            // select finite entries.
            put_value(values, t, static_cast<uint32_t>(dbm[k]), values16);
            if (pairs) {
                // Row in the low bits, column above it: for n = 10, k = 27 is row 2, column 7,
                // giving 0x72. As value t = 5 it lands in rest[1], shifted by 8.
                const uint32_t pair = (k / n) | ((k % n) << index_bits);
                rest[t / per_word] |= pair << ((t % per_word) * 2 * index_bits);
            }
        }
    }
    if (!pairs) std::memcpy(rest, matrix, matrix_words * sizeof(uint32_t));
    return array;
}

}  // namespace

uint32_t* dbm_write_encoded(const dbm_bound_t* dbm, uint32_t n, bool minimal, bool allow16,
                            void* context, dbm_allocate_words_t allocate,
                            dbm_release_words_t /*release*/, uint32_t prefix) {
    const Destination out{context, allocate, prefix};
    if (n <= 2) return write_small(dbm, n, out);
    if (!minimal) return write_full_copy(dbm, n, use_16bit(dbm, n, allow16), out);
    ScratchArray<uint32_t, 1024> matrix(dbm_bit_matrix_words(n));
    uint32_t count = dbm_minimal_graph(dbm, n, matrix.get());
    count = dbm_drop_implied_lower_bounds(dbm, n, matrix.get(), count);
    // No edge is left to store, and write_minimal requires at least one.
    if (count == 0) return write_unconstrained(n, out);
    return write_minimal(dbm, n, matrix.get(), count, allow16, out);
}

uint32_t* dbm_write_encoded_graph(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix,
                                  uint32_t count, bool allow16, void* context,
                                  dbm_allocate_words_t allocate, dbm_release_words_t /*release*/,
                                  uint32_t prefix) {
    const Destination out{context, allocate, prefix};
    if (n > 1) count = dbm_drop_implied_lower_bounds(dbm, n, matrix, count);
    if (count == 0) return write_unconstrained(n, out);
    if (n < 3) return write_small(dbm, n, out);
    return write_minimal(dbm, n, matrix, count, allow16, out);
}
