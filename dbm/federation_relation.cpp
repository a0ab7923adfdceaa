// How a federation relates to a zone or to another federation: approximate
// relations from pairwise member comparisons, and exact inclusion decided by
// subtraction when the cheap answers do not settle it.

#include "dbm/federation.h"
#include "dbm/scratch.h"

// A set bit is certain, but a missing superset bit is not: [0,2] and [2,4] against [0,4] give
// subset only, though the sets are equal. The subset bit is exact, since the federation lies in
// the zone just when each member does.
dbm_relation_t Federation::approxRelation(const dbm_bound_t* dbm, uint32_t n) const {
    if (n != head_->dimension) return dbm_relation_different;
    if (head_->count == 0) return dbm_relation_subset;
    if (head_->count == 1) return dbm_relation(head_->first->zone.bounds(), dbm, n);
    dbm_relation_t containing = 0;
    dbm_relation_t inside = dbm_relation_subset;
    for (const FederationCell* cell = head_->first; cell != endCell; cell = cell->next) {
        const dbm_relation_t r = dbm_relation(cell->zone.bounds(), dbm, n);
        // One member containing the zone is enough, while the subset bit must survive every
        // member. Relations 2 and 3 give 1 | 2, equal.
        containing |= r & dbm_relation_superset;
        inside &= r;
    }
    return containing | (inside & dbm_relation_subset);
}

dbm_relation_t Federation::approxRelation(const DBMHandle& zone) const {
    if (zone.dimension() != head_->dimension) return dbm_relation_different;
    if (head_->count == 0) return zone.isEmpty() ? dbm_relation_equal : dbm_relation_subset;
    // Both empty cases are settled before the matrix is read.
    if (zone.isEmpty()) return dbm_relation_superset;
    return approxRelation(zone.bounds(), head_->dimension);
}

dbm_relation_t Federation::approxRelation(const Federation& other) const {
    if (head_ == other.head_) return dbm_relation_equal;
    if (head_->dimension != other.head_->dimension) return dbm_relation_different;
    if (head_->count == 0) return other.isEmpty() ? dbm_relation_equal : dbm_relation_subset;
    if (other.isEmpty()) return dbm_relation_superset;
    const uint32_t n = head_->dimension;
    if (other.head_->count == 1) {
        return approxRelation(other.head_->first->zone.bounds(), n);
    }
    // Bit 1 of flags[k]: member k of this lies in a member of other; bit 0:
    // member k of other lies in a member of this.
    const uint32_t mine = head_->count;
    const uint32_t theirs = other.head_->count;
    // One array serves both federations, so it needs the larger count. With 3 members here and 2
    // there, bit 0 of flags[2] is never set, and the second loop below stops before it.
    const uint32_t size = mine > theirs ? mine : theirs;
    dbm_detail::ScratchArray<uint32_t, 256> flags(size);
    for (uint32_t k = 0; k < size; ++k) flags[k] = 0;
    uint32_t i = 0;
    for (const FederationCell* a = head_->first; a != endCell; a = a->next, ++i) {
        uint32_t j = 0;
        for (const FederationCell* b = other.head_->first; b != endCell; b = b->next, ++j) {
            // This pair could only set bits that are already set.
            if ((flags[i] & 2) != 0 && (flags[j] & 1) != 0) continue;
            const dbm_relation_t r = dbm_relation(a->zone.bounds(), b->zone.bounds(), n);
            flags[i] |= r & 2;
            flags[j] |= r & 1;
        }
    }
    // Subset needs bit 1 for each member of this, superset bit 0 for each member of other. A
    // member covered only by several zones together leaves its bit clear, so different may mean
    // undecided.
    uint32_t sub = 2;
    for (uint32_t k = 0; k < mine && sub != 0; ++k) sub &= flags[k];
    uint32_t sup = 1;
    for (uint32_t k = 0; k < theirs && sup != 0; ++k) sup &= flags[k];
    return sub | sup;
}

// Exact, unlike approxRelation: coverage of the zone by several members together counts. Bit 2 is
// subset, bit 1 superset, and both make equal.
dbm_relation_t Federation::relation(const DBMHandle& zone) const {
    if (zone.dimension() != head_->dimension) return dbm_relation_different;
    return (allMembersIn(zone) ? 2 : 0) | (zone.isSubsetOfFederation(*this) ? 1 : 0);
}

dbm_relation_t Federation::relation(const dbm_bound_t* dbm, uint32_t n) const {
    if (n != head_->dimension) return dbm_relation_different;
    return (allMembersIn(dbm, n) ? 2 : 0) | (containsZone(dbm, n) ? 1 : 0);
}

// Each direction is decided separately and may need its own subtraction.
dbm_relation_t Federation::relation(const Federation& other) const {
    if (head_ == other.head_) return dbm_relation_equal;
    if (head_->dimension != other.head_->dimension) return dbm_relation_different;
    return (isSubsetOf(other) ? 2 : 0) | (other.isSubsetOf(*this) ? 1 : 0);
}

// Runs the tests from cheap to costly and subtracts only when several members face several zones.
bool Federation::isSubsetOf(const Federation& other) const {
    if (head_->count == 0) return true;
    if (other.isEmpty()) return false;
    if (head_->count == 1) return head_->first->zone.isSubsetOfFederation(other);
    const FederationCell* firstOther = other.head_->first;
    if ((approxRelation(firstOther->zone.bounds(), head_->dimension) & dbm_relation_subset) != 0)
        return true;
    // With a single zone in other, the failed test above was already exact.
    if (other.head_->count == 1) return false;
    // The subtraction works on a copy, so this federation keeps its members.
    Federation rest(*this);
    rest.subtract(other);
    return rest.isEmpty();
}

// Does not compare n with the dimension, so the caller must, as relation does. The matrix must
// describe a non-empty zone: for n <= 1 the answer is true without reading it.
bool Federation::containsZone(const dbm_bound_t* dbm, uint32_t n) const {
    if (head_->count == 0) return false;
    if (n <= 1) return true;
    if (dbm_is_subset(dbm, head_->first->zone.bounds(), n)) return true;
    if (head_->count == 1) return false;
    // What remains of the zone after removing all members is the uncovered part.
    Federation rest(dbm, n);
    rest.subtract(*this);
    return rest.isEmpty();
}
