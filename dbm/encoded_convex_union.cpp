/*
 * Widens a matrix in place to the larger of its own bound and the block's, entry by entry. Full
 * copies are merged straight from their stored values; minimal blocks go through scratch, because
 * the entries they omit must first be derived.
 */
#include "dbm/encoded_convex_union.h"

#include "dbm/convex_union.h"
#include "dbm/encoded_fatal.h"
#include "dbm/encoded_layout.h"
#include "dbm/encoded_reader.h"
#include "dbm/unconstrained.h"

using namespace dbm_detail;

void dbm_convex_union_encoded(dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                              dbm_bound_t* scratch) {
    if (n <= 1) return;
    const uint32_t header = block[0];
    if (is_corrupt(header)) invalid_encoded_block(EncodedUse::read);
    if (is_minimal(header)) {
        // The unconstrained zone contains the other operand, so it is the union and scratch stays
        // untouched.
        if (constraint_count(block) == 0) {
            dbm_init_unconstrained(dbm, n);
        } else {
            dbm_read_encoded(scratch, block);
            dbm_convex_union(dbm, scratch, n);
        }
        return;
    }
    const bool values16 = has_16bit_values(header);
    const uint32_t* values = block + 1;
    // t advances only off the diagonal: for n = 3, entry (1, 0) is value 2.
    uint32_t t = 0;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j) continue;
            dbm_bound_t& entry = dbm[i * n + j];
            entry = dbm_bound_max(entry, full_copy_value(values, t++, values16));
        }
    }
}
