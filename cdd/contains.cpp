/*
 * Decides inclusion by cutting the zone along the diagram. At an interval node each piece of the
 * zone must lie in the child of its interval, and the first piece that does not ends the search.
 * cdd_contains holds the argument during the walk and releases its hold before returning the
 * answer.
 */
#include "cdd/contains.h"

#include <cstring>
#include <vector>

#include "base/stack_room.h"
#include "base/word_array.h"
#include "cdd/apply_internal.h"
#include "cdd/protect.h"
#include "dbm/constrain.h"

// The ranges must not overlap, as memcpy requires.
void cdd_copy_words(uint32_t* dst, const uint32_t* src, uint32_t n) {
    std::memcpy(dst, src, size_t{n} * sizeof(uint32_t));
}

namespace {

bool contains(cdd_ref_t cdd, const dbm_bound_t* dbm, uint32_t dim) {
    base::checkStackRoom();
    if (cdd == cdd_true) return true;
    if (cdd == cdd_false) return false;
    const uint32_t c = cdd_complement_bit(cdd);
    const uint32_t level = cdd_node_level(cdd);
    const cdd_level_t& l = cdd_package.levels[level];
    if (l.type == cdd_level_boolean) {
        // A zone says nothing about boolean variables, so it must lie in the diagram for both
        // values.
        return contains(cdd_node_low(cdd) ^ c, dbm, dim) &&
               contains(cdd_node_high(cdd) ^ c, dbm, dim);
    }
    const uint32_t i = static_cast<uint32_t>(l.i);
    const uint32_t j = static_cast<uint32_t>(l.j);
    // The matrix has no entry for such a clock.
    if (i >= dim || j >= dim) return false;
    const cdd_pair_t* pairs = cdd_node_pairs(cdd);
    const uint32_t count = cdd_node_pair_count(cdd);
    const uint32_t words = dim * dim;
    // Constraining changes the matrix in place, so every interval starts again from a fresh copy
    // of dbm.
    std::vector<dbm_bound_t> copy(words);
    dbm_bound_t lower = cdd_minus_infinity;
    for (uint32_t k = 0; k < count; ++k) {
        const cdd_ref_t child = pairs[k].child ^ c;
        if (child != cdd_true) {
            if (words < base_block_copy_threshold) {
                base_copy_words(copy.data(), dbm, words);
            } else {
                cdd_copy_words(reinterpret_cast<uint32_t*>(copy.data()),
                               reinterpret_cast<const uint32_t*>(dbm), words);
            }
            // The lower bound becomes an upper bound on the opposite difference: for the interval
            // from above 3 to 7, x_j - x_i < -3 and x_i - x_j <= 7. An empty piece needs no look
            // at the child.
            const dbm_constraint_t interval[2] = {{j, i, cdd_negate_bound(lower)},
                                                  {i, j, pairs[k].bound}};
            if (dbm_constrain_many(copy.data(), dim, interval, 2) &&
                !contains(child, copy.data(), dim)) {
                return false;
            }
        }
        lower = pairs[k].bound;
    }
    return true;
}

}  // namespace

bool cdd_contains(cdd_ref_t cdd, const dbm_bound_t* dbm, uint32_t dim) {
    cdd_argument_guard guard(cdd);
    const bool inside = contains(cdd, dbm, dim);
    guard.end();
    return inside;
}
