#include "dbm/encoded_relation.h"

#include "dbm/encoded_fatal.h"
#include "dbm/encoded_layout.h"
#include "dbm/encoded_reader.h"

using namespace dbm_detail;

namespace {

// Full copy: the stored entries are the block's closed zone, so they are
// compared with dbm's like two matrices.
dbm_relation_t relation_to_full_copy(const dbm_bound_t* dbm, uint32_t n, uint32_t header,
                                     const uint32_t* values, bool exact) {
    const bool values16 = has_16bit_values(header);
    bool looser = false;   // dbm has a larger entry: not inside the block
    bool tighter = false;  // dbm has a smaller entry: the block is not inside dbm
    uint32_t t = 0;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const dbm_bound_t stored = full_copy_value(values, t++, values16);
            const dbm_bound_t own = dbm[i * n + j];
            looser |= own > stored;
            tighter |= own < stored;
            if (looser && (tighter || !exact)) return dbm_relation_different;
        }
    }
    if (!exact) return dbm_relation_subset;
    if (looser) return dbm_relation_superset;
    if (tighter) return dbm_relation_subset;
    return dbm_relation_equal;
}

dbm_relation_t relation_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                                dbm_bound_t* scratch, bool lazy) {
    const uint32_t header = block[0];
    if (header == 1 || n != (header & 0xffff)) {
        if (header == 1 && n == 1 && dbm[0] == dbm_le_zero) {
            return scratch != nullptr ? dbm_relation_equal : dbm_relation_subset;
        }
        return dbm_relation_different;
    }
    if (is_corrupt(header)) invalid_encoded_block(EncodedUse::relation);
    if (!is_minimal(header)) {
        if (scratch == nullptr) return relation_to_full_copy(dbm, n, header, block + 1, false);
        read_full_copy(scratch, n, block + 1, has_16bit_values(header));
        return dbm_relation(dbm, scratch, n);
    }
    // dbm lies inside the block's zone exactly when it satisfies every stored
    // constraint (the others are implied, x >= 0 included).
    bool strictly_inside = false;
    const bool inside =
        for_each_stored_constraint(block, [&](uint32_t i, uint32_t j, dbm_bound_t value) {
            const dbm_bound_t own = dbm[i * n + j];
            if (value < own) return false;
            strictly_inside |= own < value;
            return true;
        });
    // A stored entry is the block's closed entry: dbm strictly tighter on one
    // of them settles "subset" (when inside) or "different" (when not).
    if (scratch == nullptr || strictly_inside) {
        return inside ? dbm_relation_subset : dbm_relation_different;
    }
    if (inside && lazy) return dbm_relation_subset;
    dbm_read_encoded(scratch, block);
    return dbm_relation(dbm, scratch, n);
}

}  // namespace

dbm_relation_t dbm_inclusion_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block) {
    const uint32_t header = block[0];
    if (header == 1 || n != (header & 0xffff)) {
        if (header == 1 && n == 1 && dbm[0] == dbm_le_zero) return dbm_relation_equal;
        return dbm_relation_different;
    }
    if (is_corrupt(header)) invalid_encoded_block(EncodedUse::relation);
    if (!is_minimal(header)) {
        return relation_to_full_copy(dbm, n, header, block + 1, true);
    }
    bool looser = false;   // not inside
    bool tighter = false;  // the block's zone is not inside dbm
    for_each_stored_constraint(block, [&](uint32_t i, uint32_t j, dbm_bound_t value) {
        const dbm_bound_t own = dbm[i * n + j];
        looser |= value < own;
        tighter |= own < value;
        return !(looser && tighter);
    });
    if (!looser) return dbm_relation_subset;
    return tighter ? dbm_relation_different : dbm_relation_undecided;
}

dbm_relation_t dbm_relation_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                                    dbm_bound_t* scratch) {
    return relation_encoded(dbm, n, block, scratch, false);
}

dbm_relation_t dbm_relation_encoded_lazy(const dbm_bound_t* dbm, uint32_t n,
                                         const encoded_dbm_t* block, dbm_bound_t* scratch) {
    return relation_encoded(dbm, n, block, scratch, true);
}
