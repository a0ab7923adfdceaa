// Constraints and intersections of a handle: the operations that can empty a
// zone. A shared node is read first; it is copied only when some bound really
// tightens it, and a contradiction found on the stored bounds drops the
// reference without copying anything.

#include "dbm/closure.h"
#include "dbm/copy_bounds.h"
#include "dbm/dbm_handle.h"
#include "dbm/intersection.h"

namespace {

// What a shared node makes of a list of constraints, read without writing.
enum class Outcome { unchanged, tightened, contradicted };

// Each constraint is compared with the stored bounds, not with the others in the list. So
// contradicted is certain and unchanged is exact, while tightened leaves open that the constraints
// empty the zone together. index_of maps a constraint's clock number to a row of dbm.
template <typename IndexOf>
Outcome classify(const dbm_bound_t* dbm, uint32_t n, const dbm_constraint_t* constraints,
                 uint32_t count, IndexOf index_of) {
    Outcome outcome = Outcome::unchanged;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = index_of(constraints[k].i);
        const uint32_t j = index_of(constraints[k].j);
        const dbm_bound_t b = constraints[k].bound;
        if (b >= dbm[i * n + j]) continue;
        // In a closed matrix the new bound leaves nothing when the reverse entry is at or under
        // its complement. For <= 3 the complement is < -3: a stored < -3 contradicts, while a
        // stored <= -3 still leaves the difference 3.
        if (dbm[j * n + i] <= dbm_bound_complement(b)) return Outcome::contradicted;
        outcome = Outcome::tightened;
    }
    return outcome;
}

}  // namespace

bool DBMHandle::constrain(uint32_t i, uint32_t j, dbm_bound_t bound) {
    if (isEmpty()) return false;
    const uint32_t n = dimension();
    const dbm_bound_t* dbm = bounds();
    if (dbm[i * n + j] <= bound) return true;
    // With one new bound on a closed, non-empty matrix only the reverse entry can clash, so past
    // this test the result is non-empty and dbm_close_pair needs no failure path.
    if (dbm[j * n + i] <= dbm_bound_complement(bound)) {
        setEmpty(n);
        return false;
    }
    // Fetched anew because writableBounds may move the handle to a copy, while dbm would still
    // point at the shared node.
    dbm_bound_t* w = writableBounds();
    w[i * n + j] = bound;
    dbm_close_pair(w, n, i, j);
    return true;
}

bool DBMHandle::constrainMany(const dbm_constraint_t* constraints, uint32_t count) {
    if (isEmpty()) return false;
    const uint32_t n = dimension();
    if (isShared()) {
        switch (classify(bounds(), n, constraints, count, [](uint32_t k) { return k; })) {
            case Outcome::unchanged:
                return true;
            case Outcome::contradicted:
                setEmpty(n);
                return false;
            case Outcome::tightened:
                break;
        }
    }
    if (dbm_constrain_many(writableBounds(), n, constraints, count)) return true;
    discardPrivateNode(n);
    return false;
}

bool DBMHandle::constrainIndexed(const uint32_t* index, const dbm_constraint_t* constraints,
                                 uint32_t count) {
    if (isEmpty()) return false;
    const uint32_t n = dimension();
    if (isShared()) {
        switch (
            classify(bounds(), n, constraints, count, [index](uint32_t k) { return index[k]; })) {
            case Outcome::unchanged:
                return true;
            case Outcome::contradicted:
                setEmpty(n);
                return false;
            case Outcome::tightened:
                break;
        }
    }
    if (dbm_constrain_indexed(writableBounds(), n, index, constraints, count)) return true;
    discardPrivateNode(n);
    return false;
}

bool DBMHandle::constrainClockEqual(uint32_t x, int32_t value) {
    if (isEmpty()) return false;
    const uint32_t n = dimension();
    const dbm_bound_t* dbm = bounds();
    // Column 0 holds the upper bound and row 0 the negated lower one. For value 5 the clock is
    // already pinned when they are at or under <= 5 and <= -5.
    if (dbm[x * n] <= dbm_le(value) && dbm[x] <= dbm_bound_complement(dbm_lt(value))) return true;
    if (dbm_constrain_clock_equal(writableBounds(), n, x, value)) return true;
    discardPrivateNode(n);
    return false;
}

// Returns true only when a shared node's zone is a superset of dbm. The intersection is then dbm
// itself and nothing has been written, so the caller must install it. False means the handle
// already holds the result, which may be empty.
bool DBMHandle::intersectInPlace(const dbm_bound_t* dbm, uint32_t n) {
    if (isShared()) {
        const dbm_relation_t r = dbm_relation(bounds(), dbm, n);
        if (r == dbm_relation_superset) return true;
        if (r != dbm_relation_different) return false;  // already the intersection
        if (!dbm_intersects(bounds(), dbm, n)) {
            setEmpty(n);
            return false;
        }
    }
    if (!dbm_intersect(writableBounds(), dbm, n)) discardPrivateNode(n);
    return false;
}

void DBMHandle::intersect(const DBMHandle& other) {
    if (isEmpty()) return;
    if (other.isEmpty()) {
        setEmpty(dimension());
        return;
    }
    if (word_ == other.word_) return;
    if (intersectInPlace(other.bounds(), dimension())) *this = other;
}

void DBMHandle::intersectRaw(const dbm_bound_t* dbm) {
    if (isEmpty()) return;
    const uint32_t n = dimension();
    if (intersectInPlace(dbm, n)) dbm_copy_bounds(replaceWithNewNode(n), dbm, n);
}
