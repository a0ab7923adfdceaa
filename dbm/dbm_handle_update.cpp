// The zone operations of a handle that never empty a zone. Each first asks
// whether the operation would change any stored entry; a shared node that
// would not change stays shared and nothing is copied. The questions replay
// the operation's own writes in its own order on the stored bounds and stop
// at the first write that changes a value: up to that write the matrix is
// still the stored one, so the answer is exact.

#include "base/word_array.h"
#include "dbm/convex_union.h"
#include "dbm/dbm_handle.h"
#include "dbm/delay.h"
#include "dbm/extrapolation.h"
#include "dbm/free_clock.h"
#include "dbm/relaxation.h"
#include "dbm/update.h"

namespace {

bool future_changes(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        if (dbm[i * n] != dbm_infinity) return true;
    }
    return false;
}

// The lower bound of j falls to zero unless a difference holds it back: i - j <= b with i at zero
// or more still forces j >= -b. If row 0 has <= -5 and the tightest column entry is <= -2, the new
// entry is <= -2, a change; a stored <= -2 would stay. Only rows from 1 feed the minimum, so
// rewriting row 0 for one column cannot disturb the next.
bool past_changes(const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t j = 1; j < n; ++j) {
        if (dbm[j] >= dbm_le_zero) continue;
        dbm_bound_t lower = dbm_le_zero;
        for (uint32_t i = 1; i < n; ++i) lower = dbm_bound_min(lower, dbm[i * n + j]);
        if (lower != dbm[j]) return true;
    }
    return false;
}

bool free_upper_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t x) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i != x && dbm[x * n + i] != dbm_infinity) return true;
    }
    return false;
}

// Once x may be as low as zero, i - x is limited only by the upper bound of i, so column x has to
// equal column 0. For i = 0 this compares the lower bound of x with the diagonal.
bool free_lower_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t x) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i != x && dbm[i * n + x] != dbm[i * n]) return true;
    }
    return false;
}

bool assign_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t x, int32_t value) {
    const dbm_bound_t upper = dbm_le(value);
    const dbm_bound_t lower = dbm_bound_complement(dbm_lt(value));
    if (dbm[x * n] != upper || dbm[x] != lower) return true;
    // Row and column x must be the sums through the reference clock. k = x needs no exception: the
    // bounds of x are known to match by now, and for value 3 the sum of <= -3 and <= 3 is the
    // diagonal's <= 0.
    for (uint32_t k = 1; k < n; ++k) {
        if (dbm[x * n + k] != dbm_bound_add(dbm[k], upper)) return true;
        if (dbm[k * n + x] != dbm_bound_add(dbm[k * n], lower)) return true;
    }
    return false;
}

// At i = y the diagonal of y is compared with both differences between x and y, so an answer of no
// change also means that the two clocks are already equal.
bool copy_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i == x) continue;
        if (dbm[y * n + i] != dbm[x * n + i] || dbm[i * n + y] != dbm[i * n + x]) return true;
    }
    return false;
}

bool assign_sum_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y, int32_t value) {
    // dbm_lt(value) has a clear strictness bit, so plain addition moves the constant and keeps the
    // strictness. With value 3 a row entry <= 2 becomes <= 5 and a column entry < 4 becomes < 1.
    // Infinity is kept apart, as adding to it would give a value that no longer reads as infinity.
    const dbm_bound_t delta = dbm_lt(value);
    for (uint32_t i = 0; i < n; ++i) {
        if (i == x) continue;
        const dbm_bound_t from_row = dbm[y * n + i];
        const dbm_bound_t from_column = dbm[i * n + y];
        if (dbm[x * n + i] != (from_row == dbm_infinity ? dbm_infinity : from_row + delta))
            return true;
        if (dbm[i * n + x] != (from_column == dbm_infinity ? dbm_infinity : from_column - delta))
            return true;
    }
    return false;
}

bool relax_all_changes(const dbm_bound_t* dbm, uint32_t n) {
    const uint32_t size = n * n;
    for (uint32_t k = 1; k < size; ++k) {
        // Weakening every finite entry at once keeps a closed matrix closed, so one strict entry
        // settles the question without a search for paths that would tighten it again.
        if (dbm[k] != dbm_infinity && dbm_bound_is_strict(dbm[k])) return true;
    }
    return false;
}

// Entry (r, c), strict and finite, relaxed: whether it ends up other than it
// was, that is unless a path r -> s -> c with a strict step outside the
// relaxed line re-tightens it to its old value.
// column set: the relaxed line is column c (the step s -> c is relaxed);
// otherwise row r (the step r -> s is relaxed). The relaxed entry itself
// takes part in the paths with its relaxed value, as in the operation.
bool relaxed_entry_loosens(const dbm_bound_t* dbm, uint32_t n, uint32_t r, uint32_t c,
                           bool column) {
    const dbm_bound_t relaxed = dbm[r * n + c] | 1;
    for (uint32_t s = 0; s < n; ++s) {
        dbm_bound_t rs = dbm[r * n + s];
        dbm_bound_t sc = dbm[s * n + c];
        // The steps s = c and s = r run over a diagonal <= 0 and give back relaxed itself, never
        // less, so they cannot decide the answer.
        if (s == c) rs = relaxed;
        if (s == r) sc = relaxed;
        if (rs == dbm_infinity || sc == dbm_infinity) continue;
        // The step on the relaxed line counts as weak, so the sum is strict only if the other step
        // is. Take a stored < 5 in the column case: r -> s at < 2 and s -> c at <= 3 give < 5, the
        // old value, so nothing loosens. With r -> s at <= 2 the path is <= 5, not under relaxed,
        // and the search goes on.
        const dbm_bound_t path = column ? rs + (sc | 1) - 1 : sc + (rs | 1) - 1;
        if (path < relaxed) return path != dbm[r * n + c];
    }
    return true;
}

bool relax_column_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    for (uint32_t r = 0; r < n; ++r) {
        const dbm_bound_t entry = dbm[r * n + k];
        if (entry == dbm_infinity || !dbm_bound_is_strict(entry)) continue;
        if (relaxed_entry_loosens(dbm, n, r, k, true)) return true;
    }
    return false;
}

// Here the strictness of s -> c can restore an entry and that of r -> s cannot, the reverse of the
// column test.
bool relax_row_changes(const dbm_bound_t* dbm, uint32_t n, uint32_t k) {
    for (uint32_t c = 0; c < n; ++c) {
        const dbm_bound_t entry = dbm[k * n + c];
        if (entry == dbm_infinity || !dbm_bound_is_strict(entry)) continue;
        if (relaxed_entry_loosens(dbm, n, k, c, false)) return true;
    }
    return false;
}

// Mirrors of the extrapolations' rewrite rules (dbm/extrapolation.cpp).
inline dbm_bound_t beyond(int32_t m) {
    // The bound left to a clock known only to lie above m: for m = 7 a stored <= -9 turns into <
    // -7. A negative m leaves just <= 0.
    return m < 0 ? dbm_le_zero : dbm_lt(-m);
}

inline bool below_minus(dbm_bound_t b, int32_t m) {
    return dbm_bound_constant(b) < -m;
}

bool extrapolate_lu_changes(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                            const int32_t* upper) {
    for (uint32_t i = 1; i < n; ++i) {
        // For an upper[i] of zero or more the constants already differ. The second comparison
        // matters for a negative one, where a stored <= 0 passes below_minus although it is
        // already the target.
        if (below_minus(dbm[i], upper[i]) && dbm[i] != beyond(upper[i])) return true;
    }
    for (uint32_t i = 1; i < n; ++i) {
        const dbm_bound_t* row = dbm + i * n;
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i) continue;
            const dbm_bound_t b = row[j];
            // Asked first, because such a column takes the row's upper bound whatever its own
            // constant is. Otherwise, with lower[i] = 4 an entry <= 6 goes to infinity, and with
            // upper[j] = 3 an entry <= -5 rises to < -3.
            if (!dbm_has_max_constant(upper[j])) {
                if (b != row[0]) return true;
            } else if (b != dbm_infinity && dbm_bound_constant(b) > lower[i]) {
                return true;
            } else if (below_minus(b, upper[j]) && b != dbm_lt(-upper[j])) {
                return true;
            }
        }
    }
    return false;
}

bool extrapolate_diagonal_max_changes(const dbm_bound_t* dbm, uint32_t n, const int32_t* max) {
    for (uint32_t i = 1; i < n; ++i) {
        const dbm_bound_t* row = dbm + i * n;
        // A clock wholly beyond its maximum gives up its row and its column and keeps only the
        // bound from beyond. With max[i] at zero or more the next test returns at once; the scan
        // of the other clocks is reached only for a negative one.
        if (below_minus(dbm[i], max[i])) {
            if (row[0] != dbm_infinity || dbm[i] != beyond(max[i])) return true;
            for (uint32_t j = 1; j < n; ++j) {
                if (j == i) continue;
                if (row[j] != dbm_infinity || dbm[j * n + i] != dbm_infinity) return true;
            }
        } else {
            for (uint32_t j = 0; j < n; ++j) {
                if (j == i) continue;
                if (row[j] != dbm_infinity && dbm_bound_constant(row[j]) > max[i]) return true;
            }
        }
    }
    return false;
}

bool extrapolate_diagonal_lu_changes(const dbm_bound_t* dbm, uint32_t n, const int32_t* lower,
                                     const int32_t* upper) {
    for (uint32_t i = 1; i < n; ++i) {
        const dbm_bound_t* row = dbm + i * n;
        // The row tests read the lower bounds in row 0, so the rewrite of row 0 itself is asked
        // about last. In this loop a rewrite gives infinity, hence entries already infinite are
        // skipped.
        const bool beyond_lower = below_minus(dbm[i], lower[i]);
        for (uint32_t j = 0; j < n; ++j) {
            if (j == i || row[j] == dbm_infinity) continue;
            if (beyond_lower || dbm_bound_constant(row[j]) > lower[i] ||
                below_minus(dbm[j], upper[j]))
                return true;
        }
    }
    for (uint32_t i = 1; i < n; ++i) {
        if (below_minus(dbm[i], upper[i]) && dbm[i] != beyond(upper[i])) return true;
    }
    return false;
}

bool union_changes(const dbm_bound_t* dst, const dbm_bound_t* src, uint32_t n) {
    // The two corner entries are diagonal and do not differ between zones, so for n = 3 indices 1
    // to 7 are compared. n = 0 has to leave here, as n * n - 1 would wrap.
    if (n <= 1) return false;
    const uint32_t end = n * n - 1;
    for (uint32_t k = 1; k < end; ++k) {
        if (src[k] > dst[k]) return true;
    }
    return false;
}

// Runs an extrapolation on a handle whose node the change test found to
// change. Its closure can restore what the rewrite loosened, so a copy that
// ends up equal to the shared node goes back to the pool and the handle keeps
// sharing.
template <typename Extrapolate>
void extrapolate(DBMHandle& h, Extrapolate extrapolate) {
    const uint32_t n = h.dimension();
    if (!h.isShared()) {
        extrapolate(h.writableBounds(), n);
        return;
    }
    // Stays valid after writableBounds gives up this handle's reference, because the node's other
    // holders keep it alive.
    DBMNode* shared = h.node();
    extrapolate(h.writableBounds(), n);
    if (base_words_equal(h.bounds(), shared->bounds(), n * n)) {
        // putNode is enough for the private copy, which is in no intern chain. Detaching it first
        // keeps the assignment from releasing it a second time.
        DBMPool::putNode(h.detach());
        h = DBMHandle::share(shared);
    }
}

}  // namespace

void DBMHandle::future() {
    const uint32_t n = dimension();
    if (isShared() && !future_changes(bounds(), n)) return;
    dbm_future(writableBounds(), n);
}

void DBMHandle::past() {
    const uint32_t n = dimension();
    if (isShared() && !past_changes(bounds(), n)) return;
    dbm_past(writableBounds(), n, 1);
}

void DBMHandle::freeClock(uint32_t x) {
    const uint32_t n = dimension();
    if (isShared() && !free_upper_changes(bounds(), n, x) && !free_lower_changes(bounds(), n, x))
        return;
    dbm_free_clock(writableBounds(), n, x);
}

void DBMHandle::freeUpper(uint32_t x) {
    const uint32_t n = dimension();
    if (isShared() && !free_upper_changes(bounds(), n, x)) return;
    dbm_free_upper(writableBounds(), n, x);
}

void DBMHandle::freeLower(uint32_t x) {
    const uint32_t n = dimension();
    if (isShared() && !free_lower_changes(bounds(), n, x)) return;
    dbm_free_lower(writableBounds(), n, x);
}

void DBMHandle::freeAllUpper() {
    const uint32_t n = dimension();
    if (isShared() && dbm_is_free_all_upper(bounds(), n)) return;
    dbm_free_all_upper(writableBounds(), n);
}

void DBMHandle::freeAllLower() {
    const uint32_t n = dimension();
    if (isShared() && dbm_test_free_all_lower(bounds(), n) == 0) return;
    dbm_free_all_lower(writableBounds(), n);
}

void DBMHandle::assignClock(uint32_t x, int32_t value) {
    const uint32_t n = dimension();
    if (isShared() && !assign_changes(bounds(), n, x, value)) return;
    dbm_assign_clock(writableBounds(), n, x, value);
}

void DBMHandle::copyClock(uint32_t x, uint32_t y) {
    if (x == y) return;
    const uint32_t n = dimension();
    if (isShared() && !copy_changes(bounds(), n, x, y)) return;
    dbm_copy_clock(writableBounds(), n, x, y);
}

void DBMHandle::assignClockSum(uint32_t x, uint32_t y, int32_t value) {
    const uint32_t n = dimension();
    if (isShared() && !assign_sum_changes(bounds(), n, x, y, value)) return;
    dbm_assign_clock_sum(writableBounds(), n, x, y, value);
}

// Sets x to y + value, choosing the operation by case. An empty handle is left as it is; copyClock
// and assignClockSum make no such check themselves.
void DBMHandle::update(uint32_t x, uint32_t y, int32_t value) {
    if (isEmpty()) return;
    if (x != y) {
        if (value != 0) {
            assignClockSum(x, y, value);
        } else {
            copyClock(x, y);
        }
    } else if (value != 0) {
        const uint32_t n = dimension();
        dbm_shift_clock(writableBounds(), n, x, value);
    }
}

void DBMHandle::relaxAll() {
    const uint32_t n = dimension();
    if (isShared() && !relax_all_changes(bounds(), n)) return;
    dbm_relax_all(writableBounds(), n);
}

void DBMHandle::relaxRow(uint32_t k) {
    const uint32_t n = dimension();
    if (isShared() && !relax_row_changes(bounds(), n, k)) return;
    dbm_relax_row(writableBounds(), n, k);
}

void DBMHandle::relaxColumn(uint32_t k) {
    const uint32_t n = dimension();
    if (isShared() && !relax_column_changes(bounds(), n, k)) return;
    dbm_relax_column(writableBounds(), n, k);
}

void DBMHandle::extrapolateMax(const int32_t* max) {
    const uint32_t n = dimension();
    // The single maximum serves as both the lower and the upper limit, so the LU test answers for
    // this operation too.
    if (isShared() && !extrapolate_lu_changes(bounds(), n, max, max)) return;
    extrapolate(*this, [max](dbm_bound_t* dbm, uint32_t n) { dbm_extrapolate_max(dbm, n, max); });
}

void DBMHandle::extrapolateLU(const int32_t* lower, const int32_t* upper) {
    const uint32_t n = dimension();
    if (isShared() && !extrapolate_lu_changes(bounds(), n, lower, upper)) return;
    extrapolate(*this, [lower, upper](dbm_bound_t* dbm, uint32_t n) {
        dbm_extrapolate_lu(dbm, n, lower, upper);
    });
}

void DBMHandle::extrapolateDiagonalMax(const int32_t* max) {
    const uint32_t n = dimension();
    if (isShared() && !extrapolate_diagonal_max_changes(bounds(), n, max)) return;
    extrapolate(*this,
                [max](dbm_bound_t* dbm, uint32_t n) { dbm_extrapolate_diagonal_max(dbm, n, max); });
}

void DBMHandle::extrapolateDiagonalLU(const int32_t* lower, const int32_t* upper) {
    const uint32_t n = dimension();
    if (isShared() && !extrapolate_diagonal_lu_changes(bounds(), n, lower, upper)) return;
    extrapolate(*this, [lower, upper](dbm_bound_t* dbm, uint32_t n) {
        dbm_extrapolate_diagonal_lu(dbm, n, lower, upper);
    });
}

void DBMHandle::unionRaw(const dbm_bound_t* dbm, uint32_t n) {
    // If no entry of dbm is above the stored one, dbm lies inside this zone and the convex union
    // is the zone itself.
    if (isShared() && !union_changes(bounds(), dbm, n)) return;
    dbm_convex_union(writableBounds(), dbm, n);
}

void DBMHandle::unionHandle(const DBMHandle& other) {
    if (other.isEmpty()) return;
    if (isEmpty()) {
        *this = other;
        return;
    }
    if (word_ == other.word_) return;
    unionRaw(other.bounds(), other.dimension());
}

void DBMHandle::unionOrAssignRaw(const dbm_bound_t* dbm) {
    if (isEmpty()) {
        assignRaw(dbm, dimension());
    } else {
        unionRaw(dbm, dimension());
    }
}
