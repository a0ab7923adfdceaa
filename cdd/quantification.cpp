/*
 * Removes clocks and boolean levels from a diagram by uniting, at each quantified node, the
 * results of its branches. Before exist drops a clock constraint, propagate pushes what it implies
 * through a quantified clock into the branch below, since the relation between the remaining
 * clocks would otherwise be lost. The bound matrix carries the intervals chosen at quantified
 * levels on the current path, and both recursions share the package's stamp to recognise their
 * cache entries.
 */
#include "cdd/quantification.h"

#include <vector>

#include "base/stack_room.h"
#include "cdd/apply.h"
#include "cdd/apply_internal.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/operation_cache.h"
#include "cdd/protect.h"
#include "cdd/reference_count.h"

namespace {

// The recursion changes only the matrix entries and puts them back on return; the vector keeps its
// size meanwhile, so references into it stay valid.
struct Quantification {
    const uint32_t* boolMask;
    const uint32_t* clockMask;
    std::vector<dbm_bound_t> matrix;
    uint32_t n;
};

// The bound sum, no bound when either part is unbounded or the sum reaches
// dbm_infinity.
dbm_bound_t add(dbm_bound_t a, dbm_bound_t b) {
    if (a >= dbm_infinity || b >= dbm_infinity) return dbm_infinity;
    // Bit 0 marks a non-strict bound, and a sum is non-strict only when both parts are: <= 3 (7)
    // plus < 2 (4) gives 7 + 4 - 1 = 10, which is < 5. The sum is taken in 64 bits so that it
    // cannot overflow before the range checks.
    const int64_t sum = int64_t{a} + b - ((a | b) & 1);
    if (sum >= dbm_infinity) return dbm_infinity;
    if (sum <= cdd_minus_infinity) return cdd_minus_infinity;
    return static_cast<dbm_bound_t>(sum);
}

dbm_bound_t neg(dbm_bound_t b) {
    return cdd_negate_bound(b);
}

// acc or (a and b), with acc held by the handle.
void add_term(CDDHandle& acc, cdd_ref_t a, cdd_ref_t b) {
    CDDHandle term(cdd_and(a, b));
    acc = cdd_or(acc, term);
}

// Visits the whole diagram below c, because a node that shares a clock with (I, J) can lie at any
// depth. c must stay referenced throughout: `pairs` points into its node while the calls create
// others.
cdd_ref_t propagate(const uint32_t* clockMask, cdd_ref_t c, dbm_bound_t lo, uint32_t I, uint32_t J,
                    dbm_bound_t up, const dbm_bound_t* matrix, uint32_t n) {
    base::checkStackRoom();
    if (cdd_is_terminal(c)) return c;
    cdd_package_t& pkg = cdd_package;
    const uint32_t slot = cdd_propagation_cache_index(
        c, lo, up, I, J, static_cast<uint32_t>(pkg.propagationCache.size()));
    {
        const cdd_propagation_entry_t& e = pkg.propagationCache[slot];
        if (e.node == c && e.lower == lo && e.upper == up && e.i == I && e.j == J &&
            e.stamp == pkg.stamp) {
            // The cached result may have died since it was stored; reviving it gives its children
            // back the references it holds on them.
            cdd_revive(e.result);
            return e.result;
        }
    }
    const uint32_t cb = cdd_complement_bit(c);
    const uint32_t level = cdd_node_level(c);
    const cdd_level_t& l = pkg.levels[level];
    CDDHandle result;
    if (l.type == cdd_level_boolean) {
        CDDHandle high(propagate(clockMask, cdd_node_high(c) ^ cb, lo, I, J, up, matrix, n));
        CDDHandle low(propagate(clockMask, cdd_node_low(c) ^ cb, lo, I, J, up, matrix, n));
        CDDHandle var(cdd_bdd_var(level));
        // A derived constraint may have brought a level above this one into high or low, so the
        // branches are joined by ite, not by making a node at this level directly.
        result = cdd_ite(var, high, low);
    } else {
        const uint32_t k = static_cast<uint32_t>(l.i);
        const uint32_t lk = static_cast<uint32_t>(l.j);
        const cdd_pair_t* pairs = cdd_node_pairs(c);
        const uint32_t count = cdd_node_pair_count(c);
        dbm_bound_t h = cdd_minus_infinity;
        for (uint32_t q = 0; q < count; ++q) {
            const dbm_bound_t u = pairs[q].bound;
            bool derived = true;
            uint32_t dp = 0;
            uint32_t dq = 0;
            dbm_bound_t B = 0;
            dbm_bound_t w = 0;
            // Eliminating the shared clock x_I bounds x_lk - x_J from below by lo - u and from
            // above by up - h. With 1 < x_I - x_J <= 5 and 0 < x_I - x_lk <= 2, that gives -1 <
            // x_lk - x_J < 5. The other three cases add or subtract the two intervals according to
            // the side on which the shared clock stands.
            if (I == k && clockMask[I] != 0) {
                dp = lk;
                dq = J;
                B = neg(add(u, neg(lo)));
                w = add(up, neg(h));
            } else if (J == k && clockMask[J] != 0) {
                dp = I;
                dq = lk;
                B = neg(add(neg(lo), neg(h)));
                w = add(up, u);
            } else if (I == lk && clockMask[I] != 0) {
                dp = k;
                dq = J;
                B = neg(add(neg(h), neg(lo)));
                w = add(u, up);
            } else if (J == lk && clockMask[J] != 0) {
                dp = k;
                dq = I;
                B = neg(add(up, neg(h)));
                w = add(u, neg(lo));
            } else {
                derived = false;
            }
            CDDHandle r(propagate(clockMask, pairs[q].child ^ cb, lo, I, J, up, matrix, n));
            if (derived) {
                // F and R are the lower and upper bounds already recorded for x_dp - x_dq. The
                // constraint is added only when the derived interval tightens one of them, and
                // then takes the tighter bound on each side.
                const dbm_bound_t F = neg(matrix[dp + dq * n]);
                const dbm_bound_t R = matrix[dq + dp * n];
                if (F < B || w < R) {
                    CDDHandle constraint(cdd_interval_clocks(dp, dq, F > B ? F : B, w < R ? w : R));
                    r = cdd_and(r, constraint);
                }
            }
            CDDHandle own(cdd_interval(level, h, u));
            add_term(result, r, own);
            h = u;
        }
    }
    pkg.propagationCache[slot] = {result, c, lo, up, I, J, pkg.stamp};
    return result.release();
}

cdd_ref_t exist(Quantification& q, cdd_ref_t r) {
    base::checkStackRoom();
    if (cdd_is_terminal(r)) return r;
    cdd_package_t& pkg = cdd_package;
    const uint32_t slot = r % static_cast<uint32_t>(pkg.quantCache.size());
    {
        const cdd_cache_entry_t& e = pkg.quantCache[slot];
        if (e.a == r && e.tag == pkg.stamp) {
            cdd_revive(e.result);
            return e.result;
        }
    }
    // The complement moves onto the children before they are quantified, because quantifying a
    // complement is not the complement of quantifying. For the same reason the cache key r keeps
    // its flag.
    const uint32_t c = cdd_complement_bit(r);
    const uint32_t level = cdd_node_level(r);
    const cdd_level_t& l = pkg.levels[level];
    CDDHandle result;
    if (l.type == cdd_level_boolean) {
        CDDHandle low(exist(q, cdd_node_low(r) ^ c));
        CDDHandle high(exist(q, cdd_node_high(r) ^ c));
        if (q.boolMask[level] != 0) {
            result = cdd_or(low, high);
        } else {
            CDDHandle var(cdd_bdd_var(level));
            result = cdd_ite(var, high, low);
        }
    } else {
        const uint32_t i = static_cast<uint32_t>(l.i);
        const uint32_t j = static_cast<uint32_t>(l.j);
        const bool quantified = q.clockMask[i] != 0 || q.clockMask[j] != 0;
        const cdd_pair_t* pairs = cdd_node_pairs(r);
        const uint32_t count = cdd_node_pair_count(r);
        dbm_bound_t h = cdd_minus_infinity;
        for (uint32_t k = 0; k < count; ++k) {
            const dbm_bound_t u = pairs[k].bound;
            const cdd_ref_t child = pairs[k].child ^ c;
            if (!quantified) {
                CDDHandle v(exist(q, child));
                CDDHandle own(cdd_interval(level, h, u));
                add_term(result, v, own);
            } else {
                dbm_bound_t& lowerEntry = q.matrix[i + j * q.n];
                dbm_bound_t& upperEntry = q.matrix[j + i * q.n];
                const dbm_bound_t savedLower = lowerEntry;
                const dbm_bound_t savedUpper = upperEntry;
                // The matrix holds upper bounds only, so the lower side is stored as a bound on
                // x_j - x_i: above <= 3 (7) becomes 1 - 7 = -6, which is < -3.
                lowerEntry = h <= cdd_minus_infinity ? dbm_infinity : 1 - h;
                upperEntry = u;
                CDDHandle t(propagate(q.clockMask, child, h, i, j, u, q.matrix.data(), q.n));
                CDDHandle v(exist(q, t));
                result = cdd_or(result, v);
                // The next intervals and the callers use the same matrix, so this interval must
                // not stay recorded.
                lowerEntry = savedLower;
                upperEntry = savedUpper;
            }
            h = u;
        }
    }
    pkg.quantCache[slot] = {result, r, 0, pkg.stamp};
    return result.release();
}

}  // namespace

cdd_ref_t cdd_propagate(cdd_ref_t c, const uint32_t* clockMask, dbm_bound_t lower, uint32_t i,
                        uint32_t j, dbm_bound_t upper, const dbm_bound_t* matrix) {
    cdd_argument_guard guard(c);
    return cdd_finish(propagate(clockMask, c, lower, i, j, upper, matrix, cdd_package.clockCount),
                      guard);
}

cdd_ref_t cdd_exist(cdd_ref_t cdd, const uint32_t* boolMask, const uint32_t* clockMask) {
    cdd_argument_guard guard(cdd);
    Quantification q{boolMask, clockMask, {}, cdd_package.clockCount};
    q.matrix.assign(size_t{q.n} * q.n, dbm_infinity);
    // The quantification cache key does not name the masks; a new stamp keeps results computed for
    // other masks from being returned.
    ++cdd_package.stamp;
    return cdd_finish(exist(q, cdd), guard);
}
