/*
 * Moves a zone to another set of clocks in two steps. The old and new bit strings are walked
 * together to number the clocks, and the resulting old_index table then steers a copy that takes
 * entries from the old matrix or fills in the bounds of a free clock. src is read with row stride
 * n, while dst is written with the new stride m.
 */
#include "dbm/dimension.h"

#include "dbm/scratch.h"

uint32_t dbm_bits_to_index_table(const uint32_t* old_bits, const uint32_t* new_bits, uint32_t words,
                                 uint32_t* new_index, int32_t* old_index) {
    uint32_t count = 0;
    int32_t old_seen = 0;
    for (uint32_t w = 0; w < words; ++w) {
        const uint32_t old_word = old_bits[w];
        const uint32_t new_word = new_bits[w];
        for (uint32_t b = 0; b < 32 && ((old_word | new_word) >> b) != 0; ++b) {
            const bool in_old = (old_word >> b) & 1;
            if ((new_word >> b) & 1) {
                new_index[w * 32 + b] = count;
                // old_seen is the number of old clocks below this position. With old bits 1011 and
                // new bits 1101 (binary), positions 0, 2 and 3 get the new indices 0, 1 and 2, and
                // old_index becomes 0, -1, 2.
                old_index[count] = in_old ? old_seen : -1;
                ++count;
            }
            // A dropped clock counts too, since it still has a row in the old matrix.
            if (in_old) ++old_seen;
        }
    }
    return count;
}

void dbm_copy_to_dimension(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t m, uint32_t n,
                           const int32_t* old_index) {
    if (m == 0) return;
    dst[0] = dbm_le_zero;
    if (m == 1) return;
    for (uint32_t c = 1; c < m; ++c) {
        dst[c] = old_index[c] < 0 ? dbm_le_zero : src[old_index[c]];
    }
    for (uint32_t r = 1; r < m; ++r) {
        dbm_bound_t* row = dst + r * m;
        if (old_index[r] < 0) {
            for (uint32_t c = 0; c < m; ++c) row[c] = dbm_infinity;
        } else {
            const dbm_bound_t* old_row = src + static_cast<uint32_t>(old_index[r]) * n;
            row[0] = old_row[0];
            for (uint32_t c = 1; c < m; ++c) {
                // A new clock is at least 0, so x_r minus it is bounded by the upper bound of x_r;
                // leaving infinity here could break closure.
                row[c] = old_index[c] < 0 ? old_row[0] : old_row[old_index[c]];
            }
        }
        row[r] = dbm_le_zero;
    }
}

uint32_t dbm_change_dimension(const dbm_bound_t* src, dbm_bound_t* dst, uint32_t n,
                              const uint32_t* old_bits, const uint32_t* new_bits, uint32_t words,
                              uint32_t* new_index) {
    dbm_detail::ScratchArray<int32_t, 256> old_index(words * 32);
    const uint32_t m =
        dbm_bits_to_index_table(old_bits, new_bits, words, new_index, old_index.get());
    dbm_copy_to_dimension(dst, src, m, n, old_index.get());
    return m;
}
