// Adding zones and federations to a federation, with the pruning of members
// that others include.

#include "dbm/federation.h"

// Walks both lists through pointers to links, so removing a first cell needs no special case and
// updates the caller's head. Both lists must be private, because cells are released in place.
// Members of the same list are not compared with each other.
void Federation::pruneIncluded(FederationCell*& a, uint32_t& countA, FederationCell*& b,
                               uint32_t& countB) {
    FederationCell** linkA = &a;
    while (*linkA != endCell) {
        FederationCell* cellA = *linkA;
        bool removedA = false;
        for (FederationCell** linkB = &b; *linkB != endCell;) {
            FederationCell* cellB = *linkB;
            const dbm_relation_t r = cellA->zone.relation(cellB->zone);
            // The inner walk goes on after this removal, as cellA may include more of b; linkB
            // stays put because it already leads to the next cell.
            if (r == dbm_relation_superset) {
                *linkB = cellB->next;
                releaseCell(cellB);
                --countB;
            } else if (r == dbm_relation_subset || r == dbm_relation_equal) {
                // Of two equal members the one in b stays.
                *linkA = cellA->next;
                releaseCell(cellA);
                --countA;
                removedA = true;
                break;
            } else {
                linkB = &cellB->next;
            }
        }
        // After a removal linkA already leads to the next cell, and the released cellA must not be
        // read.
        if (!removedA) linkA = &cellA->next;
    }
}

// Returns false only when a member strictly includes dbm, so that the caller has nothing to add.
// An equal member is removed with a true result: for members [0, 5] and [7, 9] and dbm [0, 5], the
// first goes and the caller links the new zone instead.
bool Federation::removeIncludedIn(const dbm_bound_t* dbm, uint32_t n) {
    makePrivate();
    bool noneContains = true;
    for (FederationCell** link = &head_->first; *link != endCell;) {
        FederationCell* cell = *link;
        const dbm_relation_t r = dbm_relation(cell->zone.bounds(), dbm, n);
        if (r == dbm_relation_subset || r == dbm_relation_equal) {
            *link = cell->next;
            releaseCell(cell);
            --head_->count;
        } else {
            if (r == dbm_relation_superset) noneContains = false;
            link = &cell->next;
        }
    }
    return noneContains;
}

void Federation::removeCoveredBy(const Federation& other) {
    if (other.isEmpty()) return;
    const Federation covering(other);  // other may be this very handle
    makePrivate();
    for (FederationCell** link = &head_->first; *link != endCell;) {
        FederationCell* cell = *link;
        if ((covering.approxRelation(cell->zone) & dbm_relation_superset) != 0) {
            *link = cell->next;
            releaseCell(cell);
            --head_->count;
        } else {
            link = &cell->next;
        }
    }
}

void Federation::add(const DBMHandle& zone) {
    if (head_->count == 0) {
        assign(zone);
        return;
    }
    if (zone.isEmpty()) return;
    DBMHandle kept(zone);  // zone may be a member that is about to be removed
    if (removeIncludedIn(kept.bounds(), head_->dimension)) {
        FederationCell* cell = allocateCell(head_->first);
        cell->zone = std::move(kept);
        head_->first = cell;
        ++head_->count;
    }
}

void Federation::add(const dbm_bound_t* dbm) {
    if (head_->count == 0) {
        assign(dbm);
        return;
    }
    const uint32_t n = head_->dimension;
    if (removeIncludedIn(dbm, n)) {
        FederationCell* cell = allocateCell(head_->first);
        cell->zone = DBMHandle(dbm, n);
        head_->first = cell;
        ++head_->count;
    }
}

void Federation::add(const Federation& other) {
    if (head_->count == 0) {
        *this = other;
        return;
    }
    if (other.isEmpty()) return;
    const Federation source(other);  // keeps the list read below unchanged
    const uint32_t n = head_->dimension;
    for (const DBMHandle& zone : source) {
        // Zones added in earlier rounds are members by now, so each source zone is pruned against
        // those as well.
        if (removeIncludedIn(zone.bounds(), n)) {
            FederationCell* cell = allocateCell(head_->first);
            cell->zone = zone;
            head_->first = cell;
            ++head_->count;
        }
    }
}

namespace {

// Links two lists, walking the shorter one; returns the first cell.
FederationCell* join_lists(FederationCell* a, uint32_t countA, FederationCell* b, uint32_t countB) {
    // The list to be walked goes first: with counts 5 and 2 the two cells of b end up in front, so
    // the order of members depends on the counts.
    return countB < countA ? Federation::appendCells(b, a) : Federation::appendCells(a, b);
}

}  // namespace

// Moves the cells without comparing zones, so members may include one another afterwards; unite is
// the form that prunes. A distinct other is left empty, while appending a federation to itself
// leaves each member in it twice.
void Federation::appendFederation(Federation& other) {
    if (other.isEmpty()) return;
    if (&other == this) {
        // Appending a federation to itself: the list is copied first.
        Federation source(other);
        appendFederation(source);
        return;
    }
    // Cells of both lists are relinked below, so neither list may still be shared with another
    // handle.
    makePrivate();
    other.makePrivate();
    FederationHead* from = other.head_;
    head_->first = join_lists(head_->first, head_->count, from->first, from->count);
    head_->count += from->count;
    from->first = nullptr;
    from->count = 0;
}

void Federation::unite(Federation& other) {
    if (other.isEmpty()) return;
    // In a union with itself each member meets an equal or larger zone in the copy, so the cells
    // of this list go and copied ones take their place.
    if (&other == this) {
        Federation source(other);
        unite(source);
        return;
    }
    makePrivate();
    other.makePrivate();
    FederationHead* from = other.head_;
    // Pruning updates both counts by reference, and join_lists and the sum below need the reduced
    // values.
    pruneIncluded(head_->first, head_->count, from->first, from->count);
    head_->first = join_lists(head_->first, head_->count, from->first, from->count);
    head_->count += from->count;
    from->first = nullptr;
    from->count = 0;
}
