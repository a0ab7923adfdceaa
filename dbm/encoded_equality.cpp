/*
 * Tests whether a block and a closed matrix describe the same zone. The three entry points first
 * let the header decide, then send full copies to an entrywise comparison. For minimal blocks, two
 * of them compare constraint sets and values with the zone's reduced graph, and the third decodes
 * the block and compares matrices. Both ways rely on dbm being closed, since only then do equal
 * zones have equal entries.
 */
#include "dbm/encoded_equality.h"

#include "base/word_array.h"
#include "dbm/encoded_fatal.h"
#include "dbm/encoded_layout.h"
#include "dbm/encoded_reader.h"
#include "dbm/minimal_graph.h"
#include "dbm/scratch.h"
#include "dbm/unconstrained.h"

using namespace dbm_detail;

namespace {

bool equal_to_full_copy(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block) {
    // A block with header 0 is not settled by the header checks and ends here when n is 0; it has
    // no values to read.
    if (n == 0) return true;
    ScratchArray<dbm_bound_t, 1024> stored(n * n);
    read_full_copy(stored.get(), n, block + 1, has_16bit_values(block[0]));
    // The diagonals are (<= 0) in both.
    return base_words_equal(dbm, stored.get(), n * n);
}

// Header checks shared by the comparisons; true when they decide, with the
// answer in *equal.
bool decided_by_header(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                       bool* equal) {
    const uint32_t header = block[0];
    // Header 1 is singled out because its form bits would otherwise pass for a full copy. The
    // dimension is compared before the form, so a block of another dimension yields false whatever
    // its form bits say.
    if (header == 1 || n != (header & 0xffff)) {
        *equal = header == 1 && n == 1 && dbm[0] == dbm_le_zero;
        return true;
    }
    if (is_corrupt(header)) invalid_encoded_block(EncodedUse::compare);
    return false;
}

// A minimal block against the zone's graph without implied lower bounds.
bool equal_to_graph(const dbm_bound_t* dbm, uint32_t n, const uint32_t* matrix, uint32_t count,
                    const encoded_dbm_t* block) {
    // With equal counts, finding each stored constraint in matrix is enough to show that the two
    // sets are the same; no search in the other direction is needed.
    if (count != constraint_count(block)) return false;
    const uint32_t header = block[0];
    if (has_pair_list(header)) {
        // With no constraints stored, the walk below would accept without looking at dbm, so the
        // matrix itself is tested.
        if (count == 0) return dbm_is_unconstrained(dbm, n);
        return for_each_stored_constraint(block, [&](uint32_t i, uint32_t j, dbm_bound_t value) {
            const uint32_t k = i * n + j;
            return ((matrix[k >> 5] >> (k & 31)) & 1) != 0 && dbm[k] == value;
        });
    }
    // The bit matrix starts after the values, which take whole words: 5 values of 16 bits fill 3
    // words. Once the sets agree, only the values at the stored positions remain to be compared.
    const uint32_t* stored = minimal_values(block) + value_words(count, has_16bit_values(header));
    if (!base_words_equal(stored, matrix, dbm_bit_matrix_words(n))) return false;
    return for_each_stored_constraint(
        block, [&](uint32_t i, uint32_t j, dbm_bound_t value) { return dbm[i * n + j] == value; });
}

}  // namespace

bool dbm_equal_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block) {
    // Set only when decided_by_header returns true, so it must not be read otherwise.
    bool equal;
    if (decided_by_header(dbm, n, block, &equal)) return equal;
    if (!is_minimal(block[0])) return equal_to_full_copy(dbm, n, block);
    ScratchArray<uint32_t, 1024> matrix(dbm_bit_matrix_words(n));
    uint32_t count = dbm_minimal_graph(dbm, n, matrix.get());
    count = dbm_drop_implied_lower_bounds(dbm, n, matrix.get(), count);
    return equal_to_graph(dbm, n, matrix.get(), count, block);
}

bool dbm_equal_encoded_graph(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix, uint32_t* count,
                             const encoded_dbm_t* block) {
    *count = dbm_drop_implied_lower_bounds(dbm, n, matrix, *count);
    bool equal;
    if (decided_by_header(dbm, n, block, &equal)) return equal;
    if (!is_minimal(block[0])) return equal_to_full_copy(dbm, n, block);
    return equal_to_graph(dbm, n, matrix, *count, block);
}

bool dbm_equal_encoded_decoding(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                                dbm_bound_t* scratch) {
    bool equal;
    if (decided_by_header(dbm, n, block, &equal)) return equal;
    if (!is_minimal(block[0])) return equal_to_full_copy(dbm, n, block);
    dbm_read_encoded(scratch, block);
    return base_words_equal(dbm, scratch, n * n);
}
