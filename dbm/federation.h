#ifndef TESSEL_DBM_FEDERATION_H
#define TESSEL_DBM_FEDERATION_H

// A federation is a finite union of zones of one dimension: the valuations
// that lie in at least one member. A Federation is a one-pointer handle on a
// counted FederationHead; copies share the head, and every operation that
// changes the member list first makes the head private, copying the list
// (in reverse order, zones shared) when others hold it. Members are closed,
// non-empty zones of the head's dimension, kept in list order; the list may
// hold members that others include, until a pruning or a reduction removes
// them. The reductions change a shared head in place: they never change the
// set of valuations, so every sharer still sees the same set.
//
// Heads and cells come from pools of whole blocks (200 heads, 600 cells) and
// zones from the DBM node pools, so building, intersecting and subtracting
// federations needs no heap memory once the pools have grown. The pools are
// freed by DBMPool::initialise(false).
//
// Zone arguments are closed, of the federation's dimension, and given as a
// DBMHandle, or as a plain matrix (n * n bounds) with or without its
// dimension. A plain matrix must not be the bounds of one of the federation's
// own members (pass the member's handle instead: handles keep their zone
// alive). One federation may be passed as both operands of an operation; it
// is then copied first. Relation codes are those of dbm/relation.h.

#include <cstdint>
#include <iterator>
#include <vector>

#include "dbm/bound.h"
#include "dbm/constrain.h"
#include "dbm/dbm_handle.h"
#include "dbm/federation_cell.h"
#include "dbm/relation.h"

// Constraint triples as one record.
struct ConstraintList {
    const dbm_constraint_t* constraints;
    uint32_t count;
};

class Federation {
  public:
    // Walking the members ends when a cell pointer equals this.
    static constexpr FederationCell* endCell = nullptr;

    // The empty federation of a dimension.
    explicit Federation(uint32_t dimension = 0) : head_(allocateHead(dimension, 0, nullptr)) {}
    // The federation of one zone (none for the empty zone).
    explicit Federation(const DBMHandle& zone);
    Federation(const dbm_bound_t* dbm, uint32_t n);
    // Takes over one reference the caller holds on head.
    static Federation adopt(FederationHead* head) { return Federation(head, 0); }

    // A handle always holds a head, so moving is copying (one count).
    Federation(const Federation& other) noexcept : head_(other.head_) { ++head_->refCount; }
    ~Federation() { drop(head_); }
    // Takes the new head's reference before it lets go of the old one.
    Federation& operator=(const Federation& other) noexcept {
        ++other.head_->refCount;
        drop(head_);
        head_ = other.head_;
        return *this;
    }

    FederationHead* head() const { return head_; }
    FederationCell* firstCell() const { return head_->first; }
    uint32_t size() const { return head_->count; }
    uint32_t dimension() const { return head_->dimension; }
    bool isEmpty() const { return head_->count == 0; }

    // Iteration over the member zones in list order.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DBMHandle;
        using difference_type = std::ptrdiff_t;
        using pointer = const DBMHandle*;
        using reference = const DBMHandle&;
        const_iterator() = default;
        explicit const_iterator(const FederationCell* cell) : cell_(cell) {}
        reference operator*() const { return cell_->zone; }
        pointer operator->() const { return &cell_->zone; }
        const_iterator& operator++() {
            cell_ = cell_->next;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            cell_ = cell_->next;
            return before;
        }
        bool operator==(const const_iterator& other) const { return cell_ == other.cell_; }

      private:
        const FederationCell* cell_ = endCell;
    };
    const_iterator begin() const { return const_iterator(head_->first); }
    const_iterator end() const { return const_iterator(endCell); }

    // Pools and raw lists.
    static FederationHead* allocateHead(uint32_t dimension, uint32_t count, FederationCell* first);
    static FederationCell* allocateCell(FederationCell* next);
    static void releaseHead(FederationHead* head);
    static void releaseCell(FederationCell* cell);
    static void releaseCells(FederationCell* first);
    // A copy of the list sharing its zones, reversed, followed by tail;
    // returns its first cell.
    static FederationCell* copyCells(FederationCell* first, FederationCell* tail);
    // b linked after the last cell of a (walks a only).
    static FederationCell* appendCells(FederationCell* a, FederationCell* b);
    // Frees every block of both pools; no federation may be alive.
    static void shutdownPools();
    static uint32_t headBlockCount();
    static uint32_t cellBlockCount();
    static uint32_t freeHeadCount();
    static uint32_t freeCellCount();

    // Copy-on-write: after this the head belongs to this handle alone.
    void makePrivate() {
        if (head_->refCount != 1) copyHead();
    }

    // Construction, assignment and bulk access.
    void clear();
    void setDimension(uint32_t dimension);
    void assign(const DBMHandle& zone);
    void assign(const dbm_bound_t* dbm);
    void setUnconstrained();
    void setZero();
    // Hands the cells over to the caller (their zones included), in list
    // order; returns their number and leaves the federation empty.
    uint32_t takeCells(FederationCell** cells);
    // The given cells become the members, in array order.
    void setCells(FederationCell** cells, uint32_t count);
    void pushCell(FederationCell* cell);
    // Removes the first member that is the very node of zone.
    bool removeHandle(const DBMHandle& zone);
    void removeEmpty();
    void memberBounds(const dbm_bound_t** out) const;
    // Independent of the member order.
    uint32_t hash() const;
    void intern();
    void changeDimension(const int32_t* oldIndex, uint32_t m);
    void changeDimension(const uint32_t* oldBits, const uint32_t* newBits, uint32_t words,
                         uint32_t* newIndex);

    // Member-wise transformations.
    void future();
    void past();
    void freeClock(uint32_t x);
    void freeUp(uint32_t x);
    void freeDown(uint32_t x);
    void freeAllUp();
    void freeAllDown();
    void assignClock(uint32_t x, int32_t value);
    void copyClock(uint32_t x, uint32_t y);
    void shiftClock(uint32_t x, int32_t value);
    void updateClock(uint32_t x, uint32_t y, int32_t value);
    void relaxAll();
    void relaxColumn(uint32_t k);
    void relaxRow(uint32_t k);
    void extrapolateMax(const int32_t* max);
    void extrapolateDiagonalMax(const int32_t* max);
    void extrapolateLU(const int32_t* lower, const int32_t* upper);
    void extrapolateDiagonalLU(const int32_t* lower, const int32_t* upper);

    // Member-wise constraints; members that become empty leave. True when a
    // member remains.
    bool constrain(uint32_t i, uint32_t j, dbm_bound_t bound);
    bool constrainMany(const dbm_constraint_t* constraints, uint32_t count);
    bool constrainIndexed(const uint32_t* index, const dbm_constraint_t* constraints,
                          uint32_t count);
    bool constrainIndexed(const uint32_t* index, const ConstraintList& constraints);
    bool constrainIndexed(const uint32_t* index, const std::vector<dbm_constraint_t>& constraints);
    bool constrainClockEqual(uint32_t x, int32_t value);

    // Convex operations on the first member.
    void convexHull();
    void convexUnion(const DBMHandle& zone);
    void convexUnion(const dbm_bound_t* dbm);
    void convexUnion(const Federation& other);

    // Union.
    // Removes from b every member strictly inside a member of a, and from a
    // every member inside or equal to a member of b.
    static void pruneIncluded(FederationCell*& a, uint32_t& countA, FederationCell*& b,
                              uint32_t& countB);
    // Removes the members inside or equal to the zone; true when no member
    // strictly contains it.
    bool removeIncludedIn(const dbm_bound_t* dbm, uint32_t n);
    // Removes the members that some member of other contains.
    void removeCoveredBy(const Federation& other);
    void add(const DBMHandle& zone);
    void add(const dbm_bound_t* dbm);
    void add(const Federation& other);
    // Moves the members of other into this federation; other is left empty.
    void appendFederation(Federation& other);
    // The same after pruning members included in members of the other side.
    void unite(Federation& other);

    // Intersection.
    void intersect(const dbm_bound_t* dbm);
    void intersect(const DBMHandle& zone);
    void intersect(const Federation& other);

    // Subtraction.
    // Splits the cell's zone A by the zone B, whose minimal graph without the
    // implied lower bounds is matrix (words words, c >= 1 constraints). The
    // cell is consumed; returns the first of *pieces cells whose zones are
    // pairwise disjoint and make up A minus B. The operations below make the
    // graph only for a member that meets B without lying inside it.
    static FederationCell* cellMinusZone(FederationCell* cell, const dbm_bound_t* b, uint32_t n,
                                         const uint32_t* matrix, uint32_t words, uint32_t c,
                                         uint32_t* pieces);
    // Replaces the members of a private head by their differences with B.
    void subtractZone(const dbm_bound_t* b, uint32_t n);
    void subtract(const dbm_bound_t* dbm);
    void subtract(const DBMHandle& zone);
    void subtract(const Federation& other);
    static Federation difference(const DBMHandle& a, const dbm_bound_t* b, uint32_t n);
    static Federation difference(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n);
    // Minimal graphs of subtrahends made since the program started: one per
    // subtracted zone that splits a member, none when every member lies
    // inside the zone or outside it.
    static uint64_t subtrahendGraphCount();

    // Approximate relations: members compared pairwise; "inside" answers are
    // sufficient, not necessary.
    dbm_relation_t approxRelation(const dbm_bound_t* dbm, uint32_t n) const;
    dbm_relation_t approxRelation(const DBMHandle& zone) const;
    dbm_relation_t approxRelation(const Federation& other) const;

    // Exact relations and inclusion.
    dbm_relation_t relation(const DBMHandle& zone) const;
    dbm_relation_t relation(const dbm_bound_t* dbm, uint32_t n) const;
    dbm_relation_t relation(const Federation& other) const;
    bool isSubsetOf(const Federation& other) const;
    bool containsZone(const dbm_bound_t* dbm, uint32_t n) const;

    // Member tests.
    bool hasMemberContaining(const DBMHandle& zone) const;
    bool hasMemberContaining(const dbm_bound_t* dbm, uint32_t n) const;
    bool allMembersIn(const DBMHandle& zone) const;
    bool allMembersIn(const dbm_bound_t* dbm, uint32_t n) const;
    bool hasMemberEqual(const DBMHandle& zone) const;
    bool hasMemberEqual(const dbm_bound_t* dbm, uint32_t n) const;
    bool hasHandle(const DBMHandle& zone, FederationCell** cell = nullptr) const;
    bool hasEmptyMember() const;
    bool intersects(const Federation& other) const;
    bool intersects(const dbm_bound_t* dbm, uint32_t n) const;
    bool intersects(const DBMHandle& zone) const;
    bool isUnbounded() const;
    bool containsPoint(const int32_t* point, uint32_t n) const;
    bool containsPoint(const double* point, uint32_t n) const;
    bool constraintSatisfiable(uint32_t i, uint32_t j, dbm_bound_t bound) const;

    // Valuations.
    // Completes v inside the first member (see DBMHandle::pickRealPoint);
    // throws std::out_of_range("Clock valuation") when it cannot.
    void findValuation(double* v, uint8_t* free) const;
    long double backwardDelay(const double* v, uint32_t n) const;

    // Reductions: fewer members, the same valuations.
    void reduceIncluded();
    void reduceByCover();
    void reduceByMerging();
    void reduceByComplement();
    void reduceByGroups();
    void reduceByComponents();

    // Predecessors by delay avoiding a bad zone or federation B:
    // this := (past(this) - past(B)) united with past((this ∩ past(B)) - B).
    void predecessorsAvoiding(const dbm_bound_t* bad, uint32_t n);
    void predecessorsAvoiding(const DBMHandle& bad);
    void predecessorsAvoiding(const Federation& bad);
    // Whether this federation lies in the predecessors of goal avoiding bad.
    bool isIncludedInPredecessors(const Federation& goal, const Federation& bad) const;

  private:
    Federation(FederationHead* head, int) : head_(head) {}
    static void drop(FederationHead* head) {
        if (--head->refCount == 0) releaseHead(head);
    }
    void copyHead();
    // Moves the members of from (a private head) to the end of this list.
    void appendAtEnd(Federation& from);
    // Applies a handle operation to every member of the private head.
    template <typename Op>
    void transformMembers(Op op);
    // Member-wise constraint through a handle operation.
    template <typename Op>
    bool constrainMembers(Op op);

    FederationHead* head_;
};

#endif
