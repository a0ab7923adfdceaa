// Intersecting a federation with a zone or with another federation.

#include "dbm/federation.h"

namespace {

// Intersects every member of a list with a zone. A shared member that
// strictly contains the zone reports it instead of changing: the first such
// member becomes the zone itself (make_zone), later ones would only repeat it
// and leave. Members that became empty leave the list.
template <typename MakeZone>
void intersect_list(FederationCell*& first, uint32_t& count, const dbm_bound_t* dbm, uint32_t n,
                    MakeZone make_zone) {
    bool zoneTaken = false;
    for (FederationCell* cell = first; cell != Federation::endCell; cell = cell->next) {
        if (!cell->zone.intersectInPlace(dbm, n)) continue;
        if (zoneTaken) {
            cell->zone.setEmpty(n);
        } else {
            cell->zone = make_zone();
            zoneTaken = true;
        }
    }
    for (FederationCell** link = &first; *link != Federation::endCell;) {
        FederationCell* cell = *link;
        if (cell->zone.isEmpty()) {
            *link = cell->next;
            Federation::releaseCell(cell);
            --count;
        } else {
            link = &cell->next;
        }
    }
}

void intersect_list(FederationCell*& first, uint32_t& count, const DBMHandle& zone) {
    const uint32_t n = zone.dimension();
    intersect_list(first, count, zone.bounds(), n, [&zone] { return zone; });
}

FederationCell* join_lists(FederationCell* a, uint32_t countA, FederationCell* b, uint32_t countB) {
    return countB < countA ? Federation::appendCells(b, a) : Federation::appendCells(a, b);
}

}  // namespace

void Federation::intersect(const dbm_bound_t* dbm) {
    if (head_->count == 0) return;
    makePrivate();
    const uint32_t n = head_->dimension;
    intersect_list(head_->first, head_->count, dbm, n, [dbm, n] { return DBMHandle(dbm, n); });
}

void Federation::intersect(const DBMHandle& zone) {
    if (zone.isEmpty()) {
        clear();
        return;
    }
    if (head_->count == 0) return;
    const DBMHandle kept(zone);  // zone may be one of the members
    makePrivate();
    intersect_list(head_->first, head_->count, kept);
}

void Federation::intersect(const Federation& other) {
    if (other.isEmpty()) {
        clear();
        return;
    }
    if (head_->count == 0) return;
    const Federation source(other);  // other may be this very handle
    makePrivate();
    FederationCell* result = endCell;
    uint32_t resultCount = 0;
    const FederationCell* firstOther = source.head_->first;
    for (const FederationCell* q = firstOther->next; q != endCell; q = q->next) {
        FederationCell* copy = copyCells(head_->first, endCell);
        uint32_t copyCount = head_->count;
        intersect_list(copy, copyCount, q->zone);
        pruneIncluded(result, resultCount, copy, copyCount);
        result = join_lists(result, resultCount, copy, copyCount);
        resultCount += copyCount;
    }
    intersect_list(head_->first, head_->count, firstOther->zone);
    pruneIncluded(head_->first, head_->count, result, resultCount);
    head_->first = join_lists(head_->first, head_->count, result, resultCount);
    head_->count += resultCount;
}
