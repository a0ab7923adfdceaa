#ifndef TESSEL_DBM_DBM_HANDLE_H
#define TESSEL_DBM_DBM_HANDLE_H

// A zone as one pointer-sized word: either a counted reference to a shared
// DBMNode (even word) or, for the empty zone of dimension n, the odd word
// (n << 1) | 1, which owns nothing. Copies share the node; every changing
// operation is copy-on-write: a node that others hold is copied only once the
// operation has found an entry that really changes, and a node held by this
// handle alone is changed in place (leaving the intern table first).
//
// Unless said otherwise a changing operation needs a handle that holds a
// node; operations marked "empty allowed" also take the empty word. An
// operation whose result is empty leaves the empty word of the dimension.

#include <cstdint>
#include <utility>

#include "dbm/bound.h"
#include "dbm/constrain.h"
#include "dbm/dbm_node.h"
#include "dbm/dbm_pool.h"
#include "dbm/relation.h"

class Federation;

class DBMHandle {
  public:
    // The empty zone of dimension 0.
    DBMHandle() noexcept : word_(1) {}

    // A private node holding a copy of the closed, non-empty matrix.
    DBMHandle(const dbm_bound_t* dbm, uint32_t n);

    DBMHandle(const DBMHandle& other) noexcept : word_(other.word_) { retain(); }
    DBMHandle(DBMHandle&& other) noexcept : word_(other.word_) { other.word_ = 1; }
    ~DBMHandle() { drop(); }

    // Takes the new reference before it lets go of the old one, so assigning
    // a handle to itself or to a sharer is safe.
    DBMHandle& operator=(const DBMHandle& other) noexcept {
        other.retain();
        drop();
        word_ = other.word_;
        return *this;
    }
    DBMHandle& operator=(DBMHandle&& other) noexcept {
        if (this != &other) {
            drop();
            word_ = other.word_;
            other.word_ = 1;
        }
        return *this;
    }

    // The empty zone of dimension n.
    static DBMHandle empty(uint32_t n) { return DBMHandle(emptyWord(n)); }
    // Takes over one reference the caller holds on node.
    static DBMHandle adopt(DBMNode* node) { return DBMHandle(reinterpret_cast<uintptr_t>(node)); }
    // Adds a reference to node.
    static DBMHandle share(DBMNode* node) {
        ++node->refCount;
        return adopt(node);
    }

    static constexpr uintptr_t emptyWord(uint32_t n) { return (uintptr_t{n} << 1) | 1; }

    uintptr_t word() const { return word_; }
    bool isEmpty() const { return (word_ & 1) != 0; }
    DBMNode* node() const { return reinterpret_cast<DBMNode*>(word_); }
    uint32_t dimension() const {
        return isEmpty() ? static_cast<uint32_t>(word_ >> 1) : node()->dimension();
    }
    const dbm_bound_t* bounds() const { return node()->bounds(); }
    // Whether other holders share the node (false for the empty word).
    bool isShared() const { return !isEmpty() && node()->refCount > 1; }

    // Drops the reference and becomes the empty zone of dimension n.
    void setEmpty(uint32_t n) {
        drop();
        word_ = emptyWord(n);
    }
    // Gives up the reference without dropping it and becomes the empty zone
    // of dimension 0; the caller takes over the node.
    DBMNode* detach() {
        DBMNode* held = node();
        word_ = 1;
        return held;
    }

    // Makes the node private (leaving the intern table, or copying a shared
    // node) and returns its bounds for writing.
    dbm_bound_t* writableBounds();
    // Drops the old zone and points the handle to a fresh private node of
    // dimension n, whose bounds the caller fills.
    dbm_bound_t* replaceWithNewNode(uint32_t n);

    // Queries.
    bool equals(const DBMHandle& other) const;
    bool equalsRaw(const dbm_bound_t* dbm) const;
    bool isSubsetOf(const DBMHandle& other) const;
    dbm_relation_t relation(const DBMHandle& other) const;
    dbm_relation_t relationToRaw(const dbm_bound_t* dbm, uint32_t n) const;
    bool isStrictSubsetOfRaw(const dbm_bound_t* dbm) const;
    bool isStrictSupersetOfRaw(const dbm_bound_t* dbm) const;
    bool intersects(const DBMHandle& other) const;
    bool intersectsRaw(const dbm_bound_t* dbm, uint32_t n) const;
    bool containsIntPoint(const int32_t* point) const;
    bool containsIntPoint(const int32_t* point, uint32_t n) const;
    bool containsRealPoint(const double* point) const;
    bool containsRealPoint(const double* point, uint32_t n) const;
    // Writes the zone into dbm (n given by the caller); the empty zone writes
    // only the empty mark at (0, 0).
    void copyTo(dbm_bound_t* dbm, uint32_t n) const;

    // Completes a valuation inside the zone: v[0] = 0 and each free clock
    // (every clock without flags, else those with free[i] != 0, which is then
    // cleared) gets a value between its bounds, tightened by the clocks fixed
    // before it. True when the valuation lies in the zone. Needs a node.
    bool pickRealPoint(double* v, uint8_t* free) const;
    // The same, throwing std::out_of_range("Clock valuation") for the empty
    // zone or a valuation outside it.
    void getValuation(double* v, uint8_t* free) const;

    // Zone operations, copy-on-write.
    void future();
    void past();
    void freeClock(uint32_t x);
    void freeUpper(uint32_t x);
    void freeLower(uint32_t x);
    void freeAllUpper();
    void freeAllLower();
    void assignClock(uint32_t x, int32_t value);
    void copyClock(uint32_t x, uint32_t y);
    void assignClockSum(uint32_t x, uint32_t y, int32_t value);  // x != y, value != 0
    // x := y + value in any form (empty allowed: nothing).
    void update(uint32_t x, uint32_t y, int32_t value);
    void relaxAll();
    void relaxRow(uint32_t k);
    void relaxColumn(uint32_t k);
    void extrapolateMax(const int32_t* max);
    void extrapolateLU(const int32_t* lower, const int32_t* upper);
    void extrapolateDiagonalMax(const int32_t* max);
    void extrapolateDiagonalLU(const int32_t* lower, const int32_t* upper);

    // Constraints; false when the zone became empty.
    bool constrain(uint32_t i, uint32_t j, dbm_bound_t bound);
    bool constrainMany(const dbm_constraint_t* constraints, uint32_t count);
    bool constrainIndexed(const uint32_t* index, const dbm_constraint_t* constraints,
                          uint32_t count);
    bool constrainClockEqual(uint32_t x, int32_t value);

    // Convex unions (entry-wise maximum).
    void unionRaw(const dbm_bound_t* dbm, uint32_t n);
    void unionHandle(const DBMHandle& other);       // empty allowed on both sides
    void unionOrAssignRaw(const dbm_bound_t* dbm);  // empty allowed
    // Convex union with every member of a federation, in member order (empty
    // allowed).
    void unionFederation(const Federation& federation);

    // Intersections. intersectInPlace returns true when this node strictly
    // contains the plain zone and is shared: nothing changed, and the caller
    // should adopt the plain zone instead.
    bool intersectInPlace(const dbm_bound_t* dbm, uint32_t n);
    void intersect(const DBMHandle& other);     // empty allowed on both sides
    void intersectRaw(const dbm_bound_t* dbm);  // empty allowed

    // Whole-zone assignments (empty allowed).
    void assignRaw(const dbm_bound_t* dbm, uint32_t n);
    void setUnconstrained();
    void setZero();

    // Changes of dimension (empty allowed). resizeByTable takes an old-index
    // table of the new dimension m (see dbm/dimension.h); resizeByBits takes
    // the old and new clock bit strings of words words and fills the
    // new-index table.
    void resizeByTable(const int32_t* oldIndex, uint32_t m);
    void resizeByBits(const uint32_t* oldBits, const uint32_t* newBits, uint32_t words,
                      uint32_t* newIndex);

    // Tests against a federation of the same dimension.
    bool intersectsFederation(const Federation& federation) const;
    // Exact: the zone lies in the union of the members.
    bool isSubsetOfFederation(const Federation& federation) const;

    friend void swap(DBMHandle& a, DBMHandle& b) noexcept { std::swap(a.word_, b.word_); }

  private:
    explicit DBMHandle(uintptr_t word) noexcept : word_(word) {}

    void retain() const {
        if (!isEmpty()) ++node()->refCount;
    }
    void drop() {
        if (!isEmpty()) {
            DBMNode* held = node();
            if (--held->refCount == 0) DBMPool::releaseNode(held);
        }
    }
    // Empties the handle after a constraint found the zone empty in a
    // private node: the node goes back to its pool.
    void discardPrivateNode(uint32_t n);
    // Shares the one-clock node.
    void becomeZero();

    uintptr_t word_;
};

static_assert(sizeof(DBMHandle) == sizeof(void*));

#endif
