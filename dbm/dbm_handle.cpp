/*
 * Tests, replaces or resizes the whole zone behind a handle. Queries settle the empty word first,
 * since it has no node to read, and then pass the bounds to the matrix routines. Changes look at
 * the reference count: a node held once leaves the intern table and is overwritten, while a shared
 * one stays as it is for its other holders and this handle moves to a fresh node. Resizing below
 * two clocks shares the pool's zero node instead of allocating.
 */
#include "dbm/dbm_handle.h"

#include <bit>

#include "base/bit_string.h"
#include "base/word_array.h"
#include "dbm/copy_bounds.h"
#include "dbm/dimension.h"
#include "dbm/intersection.h"
#include "dbm/point.h"
#include "dbm/unconstrained.h"

DBMHandle::DBMHandle(const dbm_bound_t* dbm, uint32_t n) : word_(1) {
    dbm_copy_bounds(replaceWithNewNode(n), dbm, n);
}

dbm_bound_t* DBMHandle::writableBounds() {
    DBMNode* held = node();
    if (held->refCount <= 1) {
        // The bounds must not change while the intern table still lists the node.
        if (held->isInterned()) DBMPool::unintern(held);
        return held->bounds();
    }
    const uint32_t n = held->dimension();
    --held->refCount;  // others still hold it
    DBMNode* copy = DBMPool::newNode(n);
    dbm_copy_bounds(copy->bounds(), held->bounds(), n);
    word_ = reinterpret_cast<uintptr_t>(copy);
    return copy->bounds();
}

// The old node may be gone after the drop, so the caller cannot fill the new bounds from it unless
// another handle keeps it alive.
dbm_bound_t* DBMHandle::replaceWithNewNode(uint32_t n) {
    drop();
    DBMNode* fresh = DBMPool::newNode(n);
    word_ = reinterpret_cast<uintptr_t>(fresh);
    return fresh->bounds();
}

// Hands the node straight to the pool without looking at its count, so this handle must be its
// only holder.
void DBMHandle::discardPrivateNode(uint32_t n) {
    DBMPool::putNode(node());
    word_ = emptyWord(n);
}

void DBMHandle::becomeZero() {
    DBMNode* zero = DBMPool::zeroNode();
    // Counted before the drop, so a handle that already holds the zero node cannot release it in
    // between.
    ++zero->refCount;
    drop();
    word_ = reinterpret_cast<uintptr_t>(zero);
}

// Queries.

bool DBMHandle::equals(const DBMHandle& other) const {
    // Equal words mean the same node or the same empty dimension: two empty zones of dimension 3
    // both hold 7. Past this line an empty zone can only differ.
    if (word_ == other.word_) return true;
    if (isEmpty() || other.isEmpty()) return false;
    const uint32_t n = dimension();
    if (n != other.dimension()) return false;
    return base_words_equal(bounds(), other.bounds(), n * n);
}

// dbm must have this handle's dimension, as n * n words of it are read.
bool DBMHandle::equalsRaw(const dbm_bound_t* dbm) const {
    if (isEmpty()) return false;
    const uint32_t n = dimension();
    return base_words_equal(bounds(), dbm, n * n);
}

bool DBMHandle::isSubsetOf(const DBMHandle& other) const {
    if (word_ == other.word_) return true;
    const uint32_t n = dimension();
    if (n != other.dimension()) return false;
    if (isEmpty()) return true;
    if (other.isEmpty()) return false;
    return dbm_is_subset(bounds(), other.bounds(), n);
}

dbm_relation_t DBMHandle::relation(const DBMHandle& other) const {
    if (word_ == other.word_) return dbm_relation_equal;
    const uint32_t n = dimension();
    if (n != other.dimension()) return dbm_relation_different;
    if (isEmpty()) return dbm_relation_subset;
    if (other.isEmpty()) return dbm_relation_superset;
    return dbm_relation(bounds(), other.bounds(), n);
}

// dbm is taken as non-empty, so an empty zone of the same dimension lies strictly inside it.
dbm_relation_t DBMHandle::relationToRaw(const dbm_bound_t* dbm, uint32_t n) const {
    if (isEmpty()) return n == dimension() ? dbm_relation_subset : dbm_relation_different;
    if (dimension() != n) return dbm_relation_different;
    return dbm_relation(bounds(), dbm, n);
}

bool DBMHandle::isStrictSubsetOfRaw(const dbm_bound_t* dbm) const {
    if (isEmpty()) return true;
    return dbm_relation(bounds(), dbm, dimension()) == dbm_relation_subset;
}

bool DBMHandle::isStrictSupersetOfRaw(const dbm_bound_t* dbm) const {
    if (isEmpty()) return false;
    return dbm_relation(bounds(), dbm, dimension()) == dbm_relation_superset;
}

bool DBMHandle::intersects(const DBMHandle& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    const uint32_t n = dimension();
    if (n != other.dimension()) return false;
    return dbm_intersects(bounds(), other.bounds(), n);
}

// n is not compared with the node's dimension; the caller must make sure that they match.
bool DBMHandle::intersectsRaw(const dbm_bound_t* dbm, uint32_t n) const {
    if (isEmpty()) return false;
    return dbm_intersects(bounds(), dbm, n);
}

bool DBMHandle::containsIntPoint(const int32_t* point) const {
    return !isEmpty() && dbm_contains_int_point(point, bounds(), dimension());
}

bool DBMHandle::containsIntPoint(const int32_t* point, uint32_t n) const {
    return !isEmpty() && dbm_contains_int_point(point, bounds(), n);
}

bool DBMHandle::containsRealPoint(const double* point) const {
    return !isEmpty() && dbm_contains_real_point(point, bounds(), dimension());
}

bool DBMHandle::containsRealPoint(const double* point, uint32_t n) const {
    return !isEmpty() && dbm_contains_real_point(point, bounds(), n);
}

void DBMHandle::copyTo(dbm_bound_t* dbm, uint32_t n) const {
    if (isEmpty()) {
        dbm[0] = dbm_empty_mark;
        return;
    }
    dbm_copy_bounds(dbm, bounds(), n);
}

// Whole-zone assignments.

void DBMHandle::assignRaw(const dbm_bound_t* dbm, uint32_t n) {
    if (!isEmpty() && dimension() == n) {
        DBMNode* held = node();
        // An equal matrix leaves the node untouched, so sharing and interning survive.
        if (base_words_equal(held->bounds(), dbm, n * n)) return;
        if (held->refCount <= 1) {
            if (held->isInterned()) DBMPool::unintern(held);
            dbm_copy_bounds(held->bounds(), dbm, n);
            return;
        }
    }
    dbm_copy_bounds(replaceWithNewNode(n), dbm, n);
}

namespace {

// With (<= 0) at both (i, j) and (j, i), every clock equals the reference clock, so the zone is
// the origin alone.
void fill_zero(dbm_bound_t* dbm, uint32_t n) {
    base_fill_words(dbm, n * n, dbm_le_zero);
}

bool is_zero(const dbm_bound_t* dbm, uint32_t n) {
    return base_words_differ_from(dbm, n * n, dbm_le_zero) == 0;
}

}  // namespace

void DBMHandle::setUnconstrained() {
    if (isEmpty()) {
        const uint32_t n = dimension();
        // Dimension 1 has only the reference clock, so the unconstrained zone and the zero zone
        // coincide.
        if (n == 1) {
            becomeZero();
        } else {
            dbm_init_unconstrained(replaceWithNewNode(n), n);
        }
        return;
    }
    DBMNode* held = node();
    const uint32_t n = held->dimension();
    if (held->refCount < 2) {
        if (held->isInterned()) DBMPool::unintern(held);
        dbm_init_unconstrained(held->bounds(), n);
    } else if (!dbm_is_unconstrained(held->bounds(), n)) {
        dbm_init_unconstrained(replaceWithNewNode(n), n);
    }
}

void DBMHandle::setZero() {
    if (isEmpty()) {
        const uint32_t n = dimension();
        if (n == 1) {
            becomeZero();
        } else {
            fill_zero(replaceWithNewNode(n), n);
        }
        return;
    }
    DBMNode* held = node();
    const uint32_t n = held->dimension();
    if (held->refCount < 2) {
        if (held->isInterned()) DBMPool::unintern(held);
        fill_zero(held->bounds(), n);
    } else if (!is_zero(held->bounds(), n)) {
        fill_zero(replaceWithNewNode(n), n);
    }
}

// Changes of dimension.

void DBMHandle::resizeByTable(const int32_t* oldIndex, uint32_t m) {
    if (isEmpty()) {
        word_ = emptyWord(m);
        return;
    }
    if (m < 2) {
        becomeZero();
        return;
    }
    // Moving leaves the empty word here, so replaceWithNewNode drops nothing and old keeps the
    // source bounds alive until the copy is done.
    DBMHandle old(std::move(*this));
    dbm_copy_to_dimension(replaceWithNewNode(m), old.bounds(), m, old.dimension(), oldIndex);
}

void DBMHandle::resizeByBits(const uint32_t* oldBits, const uint32_t* newBits, uint32_t words,
                             uint32_t* newIndex) {
    if (base_words_equal(oldBits, newBits, words)) {
        // Same clocks: the caller still gets the table it asked for.
        base_bits_to_indices(newBits, words, newIndex);
        return;
    }
    uint32_t m = 0;
    // The new dimension is the number of set bits: words 0x5 and 0x1 give m = 3.
    for (uint32_t w = 0; w < words; ++w) m += static_cast<uint32_t>(std::popcount(newBits[w]));
    if (isEmpty()) {
        // The caller gets newIndex on every path, including those that read no bounds.
        base_bits_to_indices(newBits, words, newIndex);
        word_ = emptyWord(m);
        return;
    }
    if (m < 2) {
        base_bits_to_indices(newBits, words, newIndex);
        becomeZero();
        return;
    }
    DBMHandle old(std::move(*this));
    dbm_change_dimension(old.bounds(), replaceWithNewNode(m), old.dimension(), oldBits, newBits,
                         words, newIndex);
}
