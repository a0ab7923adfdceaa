/*
 * Builds diagrams for a single variable or a single bound or interval on a clock difference. The
 * functions taking clocks settle equal clocks at once and otherwise pass to those taking a level.
 * Levels store the difference with the larger clock first, so a pair given the other way round has
 * its bounds negated and swapped.
 */
#include "cdd/interval.h"

#include "cdd/level.h"
#include "cdd/node.h"
#include "cdd/node_constructors.h"
#include "cdd/package_state.h"

namespace {

bool no_lower(dbm_bound_t lower) {
    return lower <= cdd_minus_infinity;
}

// Whether the difference 0 satisfies upper and not lower.
cdd_ref_t zero_difference(dbm_bound_t lower, dbm_bound_t upper) {
    // 0 satisfies a bound from <= 0 upwards, but not < 0. So lower < 0 with upper <= 0 gives true,
    // while lower <= 0 gives false.
    const bool inUpper = upper >= dbm_le_zero;
    const bool inLower = !no_lower(lower) && lower >= dbm_le_zero;
    return inUpper && !inLower ? cdd_true : cdd_false;
}

}  // namespace

cdd_ref_t cdd_bdd_var(uint32_t level) {
    return cdd_make_bool_node(level, cdd_false, cdd_true);
}

cdd_ref_t cdd_interval(uint32_t level, dbm_bound_t lower, dbm_bound_t upper) {
    if (upper > dbm_infinity) upper = dbm_infinity;
    if (no_lower(lower)) return cdd_upper(level, upper);
    if (upper <= lower) return cdd_false;
    cdd_pair_frame frame;
    // For lower <= 2 and upper <= 5 the pairs are false to 2, true to 5, false to infinity. With
    // no upper bound the true pair itself ends the list at infinity.
    frame.push(cdd_false, lower);
    frame.push(cdd_true, upper);
    if (upper < dbm_infinity) frame.push(cdd_false, dbm_infinity);
    return cdd_make_interval_node(level, frame.pairs(), frame.count());
}

cdd_ref_t cdd_upper(uint32_t level, dbm_bound_t bound) {
    if (bound >= dbm_infinity) return cdd_true;
    if (bound <= cdd_minus_infinity) return cdd_false;
    cdd_pair_frame frame;
    // Builds the differences above bound, with false as first child as in cdd_interval, and
    // returns the complement.
    frame.push(cdd_false, bound);
    frame.push(cdd_true, dbm_infinity);
    return cdd_not(cdd_make_interval_node(level, frame.pairs(), frame.count()));
}

cdd_ref_t cdd_interval_clocks(uint32_t i, uint32_t j, dbm_bound_t lower, dbm_bound_t upper) {
    if (i == j) return zero_difference(lower, upper);
    if (j < i) return cdd_interval(cdd_pair_level(i, j), lower, upper);
    // For clocks 1 and 2, 2 < x_1 - x_2 <= 5 becomes -5 <= x_2 - x_1 < -2.
    const dbm_bound_t flippedLower = cdd_negate_bound(upper);
    const dbm_bound_t flippedUpper = no_lower(lower) ? dbm_infinity : cdd_negate_bound(lower);
    return cdd_interval(cdd_pair_level(j, i), flippedLower, flippedUpper);
}

cdd_ref_t cdd_upper_clocks(uint32_t i, uint32_t j, dbm_bound_t bound) {
    if (i == j) return bound >= dbm_le_zero ? cdd_true : cdd_false;
    if (j < i) return cdd_upper(cdd_pair_level(i, j), bound);
    // x_1 - x_2 <= 3 holds exactly when x_2 - x_1 < -3 does not, hence the complement.
    return cdd_not(cdd_upper(cdd_pair_level(j, i), cdd_negate_bound(bound)));
}
