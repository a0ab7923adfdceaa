/*
 * Tightens one zone entry by entry with the bounds of another and records the tightened entries in
 * a ChangeSet, which then picks the closure to run. The inputs must already be closed, since
 * closing starts from the recorded changes alone. A bound that contradicts its opposite ends the
 * work at once and leaves dst partly written, with the empty mark at (0, 0). A separate test makes
 * the same comparison of opposite bounds without writing anything.
 */
#include "dbm/intersection.h"

#include <cstring>

#include "dbm/closure.h"
#include "dbm/scratch.h"

namespace {

// Tracks the entries an intersection tightened, so that the closure that
// follows costs only what the change needs.
class ChangeSet {
  public:
    explicit ChangeSet(uint32_t n) : words_(dbm_detail::touched_words(n)), touched_(words_) {
        std::memset(touched_.get(), 0, words_ * sizeof(uint32_t));
    }

    void add(uint32_t i, uint32_t j) {
        ++changes_;
        last_i_ = i;
        last_j_ = j;
        dbm_detail::mark_clock(touched_.get(), i);
        dbm_detail::mark_clock(touched_.get(), j);
    }

    bool close(dbm_bound_t* dbm, uint32_t n) {
        if (changes_ == 0) return true;
        // A single tightened entry that passed the opposite-bound check cannot empty a closed
        // zone, so the answer is true. Several together can still contradict through a third
        // clock, which dbm_close_touched has to report.
        if (changes_ == 1) {
            dbm_close_pair(dbm, n, last_i_, last_j_);
            return true;
        }
        return dbm_close_touched(dbm, n, touched_.get());
    }

  private:
    uint32_t words_;
    dbm_detail::TouchedBits touched_;
    uint32_t changes_ = 0;
    uint32_t last_i_ = 0;
    uint32_t last_j_ = 0;
};

}  // namespace

bool dbm_intersect(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t n) {
    if (n <= 1) return true;
    ChangeSet changes(n);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            dbm_bound_t bound = src[i * n + j];
            if (bound >= dst[i * n + j]) continue;
            dst[i * n + j] = bound;
            // With x < 3 in dst, a src bound x >= 3 arrives as 0 - x <= -3, whose complement is x
            // < 3: the two are equal, so the result is empty. With x <= 3 in dst the point 3 would
            // remain.
            if (dst[j * n + i] <= dbm_bound_complement(bound)) {
                dst[0] = dbm_empty_mark;
                return false;
            }
            changes.add(i, j);
        }
    }
    return changes.close(dst, n);
}

namespace {

inline dbm_bound_t relaxed(dbm_bound_t b) {
    return b == dbm_infinity ? b : (b | 1);
}

}  // namespace

bool dbm_intersect_relaxed(dbm_bound_t* dst, const dbm_bound_t* a, const dbm_bound_t* b,
                           uint32_t n) {
    ChangeSet changes(n);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            // Read both sources before dst is written, so dst may alias either.
            const dbm_bound_t from_a = relaxed(a[i * n + j]);
            // Infinity needs no test here: setting its low bit cannot make it smaller, so it never
            // falls below from_a.
            const dbm_bound_t from_b = b[i * n + j] | 1;
            dst[i * n + j] = from_a;
            if (from_a <= from_b) continue;
            dst[i * n + j] = from_b;
            // The opposite entry of the relaxed a; when (j, i) came first and b
            // tightened it, the pair was already checked there.
            if (relaxed(a[j * n + i]) <= dbm_bound_complement(from_b)) {
                dst[0] = dbm_empty_mark;
                return false;
            }
            changes.add(i, j);
        }
    }
    return changes.close(dst, n);
}

bool dbm_intersects(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            dbm_bound_t aij = a[i * n + j];
            // An infinite bound contradicts nothing, so it is skipped. Testing both directions for
            // i > j covers each pair of opposite entries.
            if (aij != dbm_infinity && b[j * n + i] <= dbm_bound_complement(aij)) return false;
            dbm_bound_t bij = b[i * n + j];
            if (bij != dbm_infinity && a[j * n + i] <= dbm_bound_complement(bij)) return false;
        }
    }
    return true;
}
