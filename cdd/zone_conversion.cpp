/*
 * Turns a zone into a diagram, and takes one zone out of a diagram by following a single path to
 * the terminal. Extraction records the path as steps, tightens and closes the matrix, converts it
 * back with cdd_from_dbm and subtracts that from the diagram. Both directions use the package's
 * bits as scratch, so extraction must be done with its touched clocks before it calls
 * cdd_from_dbm.
 */
#include "cdd/zone_conversion.h"

#include <stdexcept>
#include <vector>

#include "cdd/apply.h"
#include "cdd/apply_internal.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/level.h"
#include "cdd/node_constructors.h"
#include "cdd/protect.h"
#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/minimal_graph.h"
#include "dbm/unconstrained.h"

namespace {

bool bit(const uint32_t* bits, uint32_t k) {
    return ((bits[k / 32] >> (k % 32)) & 1) != 0;
}

// One step of an extraction walk: a boolean literal or an interval.
struct Step {
    uint32_t level;
    bool boolean;
    bool high;  // boolean: the high branch was taken
    // Both clocks are below dim, so the matrix can hold the constraint; false for boolean steps.
    bool inZone;
    // Both bounds are on x_i - x_j, and the interval begins just past lower: code 7 (<= 3) means
    // values above 3.
    dbm_bound_t lower;
    dbm_bound_t upper;
};

// The conjunction of the steps' constraints; with zoneSteps false only of the
// steps the zone does not hold.
cdd_ref_t path_conjunction(const std::vector<Step>& steps, bool zoneSteps) {
    CDDHandle result(cdd_true);
    for (const Step& s : steps) {
        if (s.inZone && !zoneSteps) continue;
        CDDHandle literal(s.boolean
                              ? (s.high ? cdd_bdd_var(s.level) : cdd_not(cdd_bdd_var(s.level)))
                              : cdd_interval(s.level, s.lower, s.upper));
        result = cdd_and(result, literal);
    }
    return result.release();
}

}  // namespace

cdd_ref_t cdd_from_dbm(const dbm_bound_t* dbm, uint32_t dim) {
    cdd_package_t& p = cdd_package;
    if (dim <= 1) return cdd_true;
    if (dbm[0] < dbm_le_zero) return cdd_false;
    if (dim > p.clockCount)
        throw std::invalid_argument("zone has more clocks than the diagram package");
    std::vector<uint32_t>& graph = p.bits;
    graph.assign(dbm_bit_matrix_words(dim), 0);
    dbm_minimal_graph(dbm, dim, graph.data());

    cdd_ref_t result = cdd_true;
    // Runs from the last level to the first, so that each new node goes on top of the result built
    // so far.
    for (uint32_t level = static_cast<uint32_t>(p.levels.size()); level-- > 0;) {
        const cdd_level_t& l = p.levels[level];
        if (l.type == cdd_level_boolean) continue;
        const uint32_t i = static_cast<uint32_t>(l.i);
        const uint32_t j = static_cast<uint32_t>(l.j);
        if (i >= dim || j >= dim) continue;
        const dbm_bound_t upper = dbm[i * dim + j];
        const dbm_bound_t lower = dbm[j * dim + i];
        // Constraints that follow from others are not in the minimal graph and get no node of
        // their own.
        const bool upperBit = bit(graph.data(), i * dim + j) && upper < dbm_infinity;
        const bool lowerBit = bit(graph.data(), j * dim + i) && lower < dbm_infinity;
        if (!upperBit && !lowerBit) continue;
        cdd_ref_t node;
        {
            cdd_pair_frame frame;
            if (lowerBit) {
                // Values short of the lower bound lead to false. With x_j - x_i <= -2 this first
                // part is x_i - x_j < 2.
                frame.push(cdd_false, cdd_negate_bound(lower));
                if (upperBit) {
                    frame.push(result, upper);
                    frame.push(cdd_false, dbm_infinity);
                } else {
                    frame.push(result, dbm_infinity);
                }
                node = cdd_make_interval_node(level, frame.pairs(), frame.count());
            } else {
                // The first child is stored without a complement bit: the bit is taken off both
                // children and put back on the reference to the node.
                const uint32_t c = cdd_complement_bit(result);
                frame.push(result ^ c, upper);
                frame.push(cdd_false ^ c, dbm_infinity);
                node = cdd_make_interval_node(level, frame.pairs(), frame.count()) ^ c;
            }
        }
        // The new node holds the previous result now.
        cdd_protect(node);
        cdd_unprotect(result);
        result = node;
    }
    // Drops the loop's own hold, as results are returned unreferenced.
    cdd_unprotect(result);
    return result;
}

cdd_ref_t cdd_extract_dbm(cdd_ref_t cdd, dbm_bound_t* dbm, uint32_t dim) {
    cdd_package_t& p = cdd_package;
    cdd_argument_guard guard(cdd);
    dbm_init_unconstrained(dbm, dim);
    std::vector<uint32_t>& touched = p.bits;
    touched.assign((dim + 31) / 32 + 1, 0);

    // Static, so the storage is reused; one extraction must end before another begins.
    static std::vector<Step> steps;
    steps.clear();
    bool empty = false;
    bool outside = false;
    for (cdd_ref_t r = cdd; !cdd_is_terminal(r);) {
        const uint32_t c = cdd_complement_bit(r);
        const uint32_t level = cdd_node_level(r);
        const cdd_level_t& l = p.levels[level];
        if (l.type == cdd_level_boolean) {
            const cdd_ref_t low = cdd_node_low(r) ^ c;
            // The low branch is preferred; high is taken only when low is false.
            const bool high = low == cdd_false;
            steps.push_back({level, true, high, false, 0, 0});
            outside = true;
            r = high ? cdd_node_high(r) ^ c : low;
            continue;
        }
        const cdd_pair_t* pairs = cdd_node_pairs(r);
        // A path into false holds nothing to take, so a false first interval is passed over and
        // its bound becomes the lower bound of the second.
        const bool skipFirst = (pairs[0].child ^ c) == cdd_false;
        const dbm_bound_t lower = skipFirst ? pairs[0].bound : cdd_minus_infinity;
        const cdd_pair_t& taken = pairs[skipFirst ? 1 : 0];
        const uint32_t i = static_cast<uint32_t>(l.i);
        const uint32_t j = static_cast<uint32_t>(l.j);
        const bool inZone = i < dim && j < dim;
        steps.push_back({level, false, false, inZone, lower, taken.bound});
        if (!inZone) {
            outside = true;
        } else if (!empty) {
            // The lower bound is turned round to fit entry (j, i): above 3, code 7, becomes x_j -
            // x_i < -3, code -6. After a contradiction the matrix is left alone, but steps are
            // still gathered because the whole path has to be removed.
            if (lower > cdd_minus_infinity &&
                !dbm_tighten(dbm, dim, j, i, cdd_negate_bound(lower), touched.data())) {
                empty = true;
            } else if (taken.bound < dbm_infinity &&
                       !dbm_tighten(dbm, dim, i, j, taken.bound, touched.data())) {
                empty = true;
            }
        }
        r = taken.child ^ c;
    }
    // Closing can still find the zone empty when the contradiction runs through several clocks.
    if (!empty && !dbm_close_touched(dbm, dim, touched.data())) empty = true;

    CDDHandle taken;
    if (empty) {
        dbm[0] = dbm_empty_mark;
        // There is no zone to subtract, so the path's own constraints are; otherwise the same path
        // would be found again next time.
        taken = path_conjunction(steps, true);
    } else {
        taken = cdd_from_dbm(dbm, dim);
        // The matrix alone would remove too much: for a path with a boolean true and x <= 3, it
        // would also take x <= 3 where the boolean is false.
        if (outside) {
            CDDHandle rest(path_conjunction(steps, false));
            taken = cdd_and(taken, rest);
        }
    }
    CDDHandle result(cdd_and(cdd, cdd_not(taken)));
    taken = cdd_false;
    return cdd_finish(result.release(), guard);
}
