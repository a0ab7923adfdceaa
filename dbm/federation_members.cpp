// Building, assigning and re-dimensioning federations, and the operations that
// apply one zone operation to every member.

#include <bit>

#include "base/bit_string.h"
#include "base/hash.h"
#include "base/word_array.h"
#include "dbm/dimension.h"
#include "dbm/federation.h"
#include "dbm/scratch.h"
#include "dbm/unconstrained.h"

// The head starts with a count of zero, so the empty zone gives an empty federation that still
// records the zone's dimension.
Federation::Federation(const DBMHandle& zone) : head_(allocateHead(zone.dimension(), 0, nullptr)) {
    if (zone.isEmpty()) return;
    head_->first = allocateCell(endCell);
    head_->first->zone = zone;
    head_->count = 1;
}

// The count is set to one before the cell is linked, and the matrix is not tested for emptiness,
// so the caller must pass a non-empty zone to keep the rule that members are non-empty.
Federation::Federation(const dbm_bound_t* dbm, uint32_t n) : head_(allocateHead(n, 1, nullptr)) {
    head_->first = allocateCell(endCell);
    head_->first->zone = DBMHandle(dbm, n);
}

// Construction, assignment and bulk access.

void Federation::clear() {
    // An empty list returns early even when its head is shared, so callers that go on to write to
    // the head must still check the reference count or call makePrivate.
    if (head_->count == 0) return;
    if (head_->refCount == 1) {
        releaseCells(head_->first);
        head_->first = nullptr;
        head_->count = 0;
    } else {
        // Other handles still hold this head, so the count cannot reach zero here and no release
        // is needed. They keep the old list while this handle moves to a fresh empty head of the
        // same dimension.
        --head_->refCount;
        head_ = allocateHead(head_->dimension, 0, nullptr);
    }
}

void Federation::setDimension(uint32_t dimension) {
    clear();
    if (head_->dimension == dimension) return;
    // The head can still be shared here, because clear leaves an already empty one alone. Writing
    // the dimension in place would then change it for the other handles too.
    if (head_->refCount == 1) {
        head_->dimension = dimension;
    } else {
        --head_->refCount;
        head_ = allocateHead(dimension, 0, nullptr);
    }
}

void Federation::assign(const DBMHandle& zone) {
    if (zone.isEmpty()) {
        setDimension(zone.dimension());
        return;
    }
    DBMHandle kept(zone);  // zone may be one of the cells released below
    // The new cell is complete before the old list is let go, and the head takes its dimension
    // from the new zone, so assigning can change the federation's dimension.
    FederationCell* cell = allocateCell(endCell);
    cell->zone = std::move(kept);
    if (head_->refCount == 1) {
        releaseCells(head_->first);
        head_->first = cell;
        head_->count = 1;
        head_->dimension = cell->zone.dimension();
    } else {
        --head_->refCount;
        head_ = allocateHead(cell->zone.dimension(), 1, cell);
    }
}

void Federation::assign(const dbm_bound_t* dbm) {
    const uint32_t n = head_->dimension;
    // A sole member of an unshared head is overwritten through its own handle, which saves a trip
    // through the cell pool. The matrix is read with the head's dimension, which stays as it is.
    if (head_->refCount == 1 && head_->count == 1) {
        head_->first->zone.assignRaw(dbm, n);
        return;
    }
    FederationCell* cell = allocateCell(endCell);
    cell->zone = DBMHandle(dbm, n);
    if (head_->refCount == 1) {
        releaseCells(head_->first);
        head_->first = cell;
        head_->count = 1;
    } else {
        --head_->refCount;
        head_ = allocateHead(n, 1, cell);
    }
}

void Federation::setUnconstrained() {
    const uint32_t n = head_->dimension;
    // A federation that already has the wanted value returns before anything is allocated, and a
    // shared head stays shared.
    if (head_->count == 1 && dbm_is_unconstrained(head_->first->zone.bounds(), n)) return;
    DBMHandle zone = DBMHandle::empty(n);
    zone.setUnconstrained();
    assign(zone);
}

void Federation::setZero() {
    const uint32_t n = head_->dimension;
    // The zone where all clocks are zero has dbm_le_zero in every entry, so with n = 3 all 9
    // words, diagonal included, must match for the early return.
    if (head_->count == 1 &&
        base_words_differ_from(head_->first->zone.bounds(), n * n, dbm_le_zero) == 0)
        return;
    DBMHandle zone = DBMHandle::empty(n);
    zone.setZero();
    assign(zone);
}

// The array needs room for size() entries. The head is made private first because the caller
// becomes the owner of the cells, which other handles must not still be using. Each cell keeps its
// old next pointer.
uint32_t Federation::takeCells(FederationCell** cells) {
    if (head_->count == 0) return 0;
    makePrivate();
    uint32_t count = 0;
    for (FederationCell* cell = head_->first; cell != endCell; cell = cell->next) {
        cells[count++] = cell;
    }
    head_->first = nullptr;
    head_->count = 0;
    return count;
}

void Federation::setCells(FederationCell** cells, uint32_t count) {
    clear();
    // clear may have left a shared empty head in place, and linking cells into that would give
    // every sharer the new members.
    makePrivate();
    if (count == 0) return;
    // The old links are overwritten, so cells may come in any order but each only once. The head's
    // dimension is not adjusted: the zones must already have it.
    for (uint32_t k = 0; k + 1 < count; ++k) cells[k]->next = cells[k + 1];
    cells[count - 1]->next = endCell;
    head_->first = cells[0];
    head_->count = count;
}

// Ownership of the cell passes to the list, and it goes to the front. Neither its dimension nor
// its emptiness is checked.
void Federation::pushCell(FederationCell* cell) {
    makePrivate();
    cell->next = head_->first;
    head_->first = cell;
    ++head_->count;
}

// Compares node identity, not bounds, so an equal zone stored in another node stays. This still
// works after makePrivate, since the copied list shares its zones.
bool Federation::removeHandle(const DBMHandle& zone) {
    const uintptr_t word = zone.word();
    makePrivate();
    for (FederationCell** link = &head_->first; *link != endCell; link = &(*link)->next) {
        FederationCell* cell = *link;
        if (cell->zone.word() == word) {
            *link = cell->next;
            releaseCell(cell);
            --head_->count;
            return true;
        }
    }
    return false;
}

void Federation::removeEmpty() {
    makePrivate();
    // The link stays put after a removal, because it then already points at the following cell.
    // Advancing it as well would skip that cell.
    for (FederationCell** link = &head_->first; *link != endCell;) {
        FederationCell* cell = *link;
        if (cell->zone.isEmpty()) {
            *link = cell->next;
            releaseCell(cell);
            --head_->count;
        } else {
            link = &cell->next;
        }
    }
}

void Federation::memberBounds(const dbm_bound_t** out) const {
    for (const FederationCell* cell = head_->first; cell != endCell; cell = cell->next) {
        *out++ = cell->zone.bounds();
    }
}

// Each member's n * n bounds are hashed, and sorting these hashes before the final hash removes
// the effect of list order. The result depends on the members, not on the set they cover: one set
// split into different zones can hash differently.
uint32_t Federation::hash() const {
    const uint32_t m = head_->count;
    const uint32_t size = head_->dimension * head_->dimension;
    dbm_detail::ScratchArray<uint32_t, 256> hashes(m);
    uint32_t k = 0;
    for (const FederationCell* cell = head_->first; cell != endCell; cell = cell->next) {
        hashes[k++] = base_hash_words(cell->zone.bounds(), size, size);
    }
    base_sort_words(hashes.get(), m);
    return base_hash_words(hashes.get(), m, m);
}

void Federation::intern() {
    // Equal nodes stand for equal zones, so sharers see the same members.
    for (FederationCell* cell = head_->first; cell != endCell; cell = cell->next) {
        DBMPool::intern(cell->zone);
    }
}

namespace {

// With only the reference clock left there is a single valuation, so one shared node serves every
// such federation.
DBMHandle one_clock_zone() {
    return DBMHandle::share(DBMPool::zeroNode());
}

}  // namespace

void Federation::changeDimension(const int32_t* oldIndex, uint32_t m) {
    if (head_->count == 0) {
        setDimension(m);
        return;
    }
    // Every non-empty zone shrinks to the same one-clock zone, so the whole list collapses to one
    // member instead of being resized into duplicates.
    if (m < 2) {
        assign(one_clock_zone());
        return;
    }
    makePrivate();
    for (FederationCell* cell = head_->first; cell != endCell; cell = cell->next) {
        cell->zone.resizeByTable(oldIndex, m);
    }
    head_->dimension = m;
}

void Federation::changeDimension(const uint32_t* oldBits, const uint32_t* newBits, uint32_t words,
                                 uint32_t* newIndex) {
    if (base_words_equal(oldBits, newBits, words)) {
        // Same clocks: the caller still gets the table it asked for.
        base_bits_to_indices(newBits, words, newIndex);
        return;
    }
    // The new dimension is the number of set bits, the reference clock's included: a single word
    // 1011 in binary gives m = 3.
    uint32_t m = 0;
    for (uint32_t w = 0; w < words; ++w) m += static_cast<uint32_t>(std::popcount(newBits[w]));
    if (head_->count == 0) {
        // The conversion at the end is not reached without members, so the caller's table is
        // filled here.
        base_bits_to_indices(newBits, words, newIndex);
        setDimension(m);
        return;
    }
    if (m <= 1) {
        newIndex[0] = 0;
        assign(one_clock_zone());
        return;
    }
    dbm_detail::ScratchArray<int32_t, 256> oldIndex(m);
    dbm_bits_to_index_table(oldBits, newBits, words, newIndex, oldIndex.get());
    changeDimension(oldIndex.get(), m);
}

// Member-wise transformations.

template <typename Op>
void Federation::transformMembers(Op op) {
    // This makes only the list private. The zones may still be shared with other federations, so
    // op works through the handle and not on the bounds. No member is removed, so op must leave
    // each zone non-empty.
    makePrivate();
    for (FederationCell* cell = head_->first; cell != endCell; cell = cell->next) op(cell->zone);
}

void Federation::future() {
    transformMembers([&](DBMHandle& zone) { zone.future(); });
}
void Federation::past() {
    transformMembers([&](DBMHandle& zone) { zone.past(); });
}
void Federation::freeClock(uint32_t x) {
    transformMembers([&](DBMHandle& zone) { zone.freeClock(x); });
}
void Federation::freeUp(uint32_t x) {
    transformMembers([&](DBMHandle& zone) { zone.freeUpper(x); });
}
void Federation::freeDown(uint32_t x) {
    transformMembers([&](DBMHandle& zone) { zone.freeLower(x); });
}
void Federation::freeAllUp() {
    transformMembers([&](DBMHandle& zone) { zone.freeAllUpper(); });
}
void Federation::freeAllDown() {
    transformMembers([&](DBMHandle& zone) { zone.freeAllLower(); });
}
void Federation::assignClock(uint32_t x, int32_t value) {
    transformMembers([&](DBMHandle& zone) { zone.assignClock(x, value); });
}
void Federation::copyClock(uint32_t x, uint32_t y) {
    // Returning before transformMembers spares a shared head a pointless copy.
    if (x == y) return;
    transformMembers([&](DBMHandle& zone) { zone.copyClock(x, y); });
}
void Federation::shiftClock(uint32_t x, int32_t value) {
    if (value == 0) return;
    transformMembers([&](DBMHandle& zone) { zone.update(x, x, value); });
}
// Sets x to y + value by the simplest route: (1, 2, 0) is a plain copy, (2, 2, 5) a shift, (1, 2,
// 5) a true sum, and (1, 1, 0) ends in copyClock without touching the members.
void Federation::updateClock(uint32_t x, uint32_t y, int32_t value) {
    if (value == 0) {
        copyClock(x, y);
    } else if (x == y) {
        shiftClock(x, value);
    } else {
        transformMembers([&](DBMHandle& zone) { zone.assignClockSum(x, y, value); });
    }
}
void Federation::relaxAll() {
    transformMembers([&](DBMHandle& zone) { zone.relaxAll(); });
}
void Federation::relaxColumn(uint32_t k) {
    transformMembers([&](DBMHandle& zone) { zone.relaxColumn(k); });
}
void Federation::relaxRow(uint32_t k) {
    transformMembers([&](DBMHandle& zone) { zone.relaxRow(k); });
}
void Federation::extrapolateMax(const int32_t* max) {
    transformMembers([&](DBMHandle& zone) { zone.extrapolateMax(max); });
}
void Federation::extrapolateDiagonalMax(const int32_t* max) {
    transformMembers([&](DBMHandle& zone) { zone.extrapolateDiagonalMax(max); });
}
void Federation::extrapolateLU(const int32_t* lower, const int32_t* upper) {
    transformMembers([&](DBMHandle& zone) { zone.extrapolateLU(lower, upper); });
}
void Federation::extrapolateDiagonalLU(const int32_t* lower, const int32_t* upper) {
    transformMembers([&](DBMHandle& zone) { zone.extrapolateDiagonalLU(lower, upper); });
}

// Member-wise constraints.

template <typename Op>
bool Federation::constrainMembers(Op op) {
    makePrivate();
    for (FederationCell** link = &head_->first; *link != endCell;) {
        FederationCell* cell = *link;
        // op returns false when the constraint leaves its zone empty. Dropping the cell at once
        // keeps empty zones out of the list. A federation with no members to begin with also
        // yields false.
        if (op(cell->zone)) {
            link = &cell->next;
        } else {
            *link = cell->next;
            releaseCell(cell);
            --head_->count;
        }
    }
    return head_->count != 0;
}

bool Federation::constrain(uint32_t i, uint32_t j, dbm_bound_t bound) {
    return constrainMembers([&](DBMHandle& zone) { return zone.constrain(i, j, bound); });
}

bool Federation::constrainMany(const dbm_constraint_t* constraints, uint32_t count) {
    return constrainMembers(
        [&](DBMHandle& zone) { return zone.constrainMany(constraints, count); });
}

bool Federation::constrainIndexed(const uint32_t* index, const dbm_constraint_t* constraints,
                                  uint32_t count) {
    return constrainMembers(
        [&](DBMHandle& zone) { return zone.constrainIndexed(index, constraints, count); });
}

bool Federation::constrainIndexed(const uint32_t* index, const ConstraintList& constraints) {
    return constrainIndexed(index, constraints.constraints, constraints.count);
}

bool Federation::constrainIndexed(const uint32_t* index,
                                  const std::vector<dbm_constraint_t>& constraints) {
    return constrainIndexed(index, constraints.data(), static_cast<uint32_t>(constraints.size()));
}

bool Federation::constrainClockEqual(uint32_t x, int32_t value) {
    return constrainMembers([&](DBMHandle& zone) { return zone.constrainClockEqual(x, value); });
}

// Convex operations on the first member.

void Federation::convexHull() {
    // With fewer than two members the list is already convex, so a shared head is not copied.
    if (head_->count < 2) return;
    makePrivate();
    FederationCell* first = head_->first;
    for (FederationCell* cell = first->next; cell != endCell; cell = cell->next) {
        // The first zone grows to the smallest zone around both, so the result can hold valuations
        // that no member had.
        first->zone.unionHandle(cell->zone);
    }
    releaseCells(first->next);
    // The cells behind the first are back in the pool, so the old link must not survive.
    first->next = endCell;
    head_->count = 1;
}

void Federation::convexUnion(const DBMHandle& zone) {
    if (zone.isEmpty()) return;
    if (head_->count == 0) {
        assign(zone);
        return;
    }
    // The argument may be a handle inside this very list, so a reference is held while the first
    // member changes. Any further members stay as they are.
    DBMHandle kept(zone);
    makePrivate();
    head_->first->zone.unionHandle(kept);
}

void Federation::convexUnion(const dbm_bound_t* dbm) {
    if (head_->count == 0) {
        assign(dbm);
        return;
    }
    makePrivate();
    head_->first->zone.unionRaw(dbm, head_->dimension);
}

void Federation::convexUnion(const Federation& other) {
    if (other.isEmpty()) return;
    DBMHandle hull;
    // The hull is finished before this federation is changed, so other may be this same
    // federation. An empty federation ends up with the hull as its one member.
    for (const DBMHandle& zone : other) hull.unionHandle(zone);
    convexUnion(hull);
}
