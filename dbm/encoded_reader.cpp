/*
 * Turns blocks back into closed matrices and minimal graphs. Full copies are expanded directly;
 * minimal blocks are laid over the unconstrained zone and then closed, which derives the entries
 * that were not stored. The graph function reuses a stored constraint set instead of computing it
 * from the matrix, and then puts back the lower bounds that the block leaves out.
 */
#include "dbm/encoded_reader.h"

#include <cstring>

#include "dbm/closure.h"
#include "dbm/encoded_fatal.h"
#include "dbm/encoded_layout.h"
#include "dbm/minimal_graph.h"
#include "dbm/scratch.h"
#include "dbm/unconstrained.h"

using namespace dbm_detail;

uint32_t dbm_read_encoded(dbm_bound_t* dst, const encoded_dbm_t* block) {
    const uint32_t header = block[0];
    if (header <= 1) {
        if (header == 1) dst[0] = dbm_le_zero;
        return header;
    }
    if (is_corrupt(header)) invalid_encoded_block(EncodedUse::read);
    const uint32_t n = header & 0xffff;
    if (!is_minimal(header)) {
        read_full_copy(dst, n, block + 1, has_16bit_values(header));
        return n;
    }
    // This must come before the stored constraints are written: it gives the entries the block
    // omits their loosest values, from which closing can tighten them.
    dbm_init_unconstrained(dst, n);
    if (constraint_count(block) == 0) return n;
    // The unconstrained zone is closed and the lower bounds of row 0 only
    // propagate through clock 0, which is touched whenever some upper bound is
    // stored; closing through the clocks of the other constraints suffices.
    TouchedBits touched(touched_words(n));
    std::memset(touched.get(), 0, touched_words(n) * sizeof(uint32_t));
    for_each_stored_constraint(block, [&](uint32_t i, uint32_t j, dbm_bound_t value) {
        dst[i * n + j] = value;
        // A stored (2, 0) marks clocks 2 and 0, while a stored (0, 1) marks nothing. If only lower
        // bounds are stored, no clock is marked at all.
        if (i != 0) {
            mark_clock(touched.get(), i);
            mark_clock(touched.get(), j);
        }
        return true;
    });
    dbm_close_touched_reference_last(dst, n, touched.get());
    return n;
}

uint32_t dbm_minimal_graph_encoded(uint32_t* matrix, const encoded_dbm_t* block, bool decoded,
                                   dbm_bound_t* dbm) {
    const uint32_t header = block[0];
    if (header <= 1) {
        if (header == 1) {
            matrix[0] = 0;
            if (!decoded) dbm[0] = dbm_le_zero;
        }
        return 0;
    }
    if (is_corrupt(header)) invalid_encoded_block(EncodedUse::read);
    const uint32_t n = header & 0xffff;
    if (!is_minimal(header)) {
        if (!decoded) dbm_read_encoded(dbm, block);
        // A full copy holds no constraint set, so the graph is computed from the matrix, which is
        // filled by now in either case.
        return dbm_minimal_graph(dbm, n, matrix);
    }
    const uint32_t count = constraint_count(block);
    const uint32_t matrix_words = dbm_bit_matrix_words(n);
    if (!has_pair_list(header)) {
        const uint32_t* stored =
            minimal_values(block) + value_words(count, has_16bit_values(header));
        // The stored set has the same bit layout as matrix, with bit i * n + j for entry (i, j),
        // so it is copied whole.
        std::memcpy(matrix, stored, matrix_words * sizeof(uint32_t));
        if (!decoded) dbm_read_encoded(dbm, block);
        return dbm_restore_lower_bounds(matrix, dbm, n, count);
    }
    std::memset(matrix, 0, matrix_words * sizeof(uint32_t));
    if (!decoded) dbm_init_unconstrained(dbm, n);
    if (count == 0) {
        // The unconstrained zone: its graph is the lower bounds x_j >= 0.
        for (uint32_t j = 1; j < n; ++j) matrix[j >> 5] |= 1u << (j & 31);
        // For n = 4, bits 1, 2 and 3 of row 0 are set and the count is 3. Dimension 0 is kept
        // apart because n - 1 would wrap around.
        return n == 0 ? 0 : n - 1;
    }
    for_each_stored_constraint(block, [&](uint32_t i, uint32_t j, dbm_bound_t value) {
        if (!decoded) dbm[i * n + j] = value;
        const uint32_t k = i * n + j;
        matrix[k >> 5] |= 1u << (k & 31);
        return true;
    });
    // Until this point dbm holds only the stored bounds over the unconstrained zone; closing makes
    // it the block's zone before the lower bounds are restored from it.
    if (!decoded) dbm_close(dbm, n);
    return dbm_restore_lower_bounds(matrix, dbm, n, count);
}
