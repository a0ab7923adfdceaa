// Questions about the members of a federation: containment of zones, points
// and constraints, and intersection with zones and federations.

#include "base/word_array.h"
#include "dbm/federation.h"
#include "dbm/intersection.h"
#include "dbm/point.h"
#include "dbm/properties.h"

bool Federation::hasMemberContaining(const DBMHandle& zone) const {
    // An empty zone lies inside any zone, so the answer is true even when the federation has no
    // members.
    if (zone.isEmpty()) return true;
    return hasMemberContaining(zone.bounds(), head_->dimension);
}

// Looks for a single member that holds all of dbm: [0, 4] against members [0, 2] and [2, 4] gives
// false, although together they cover it.
bool Federation::hasMemberContaining(const dbm_bound_t* dbm, uint32_t n) const {
    for (const DBMHandle& member : *this) {
        if (dbm_is_subset(dbm, member.bounds(), n)) return true;
    }
    return false;
}

bool Federation::allMembersIn(const DBMHandle& zone) const {
    // This test must come first: with no members the claim holds even for an empty zone, which the
    // next line would answer with false.
    if (head_->count == 0) return true;
    if (zone.isEmpty()) return false;
    return allMembersIn(zone.bounds(), head_->dimension);
}

bool Federation::allMembersIn(const dbm_bound_t* dbm, uint32_t n) const {
    for (const DBMHandle& member : *this) {
        if (!dbm_is_subset(member.bounds(), dbm, n)) return false;
    }
    return true;
}

bool Federation::hasMemberEqual(const DBMHandle& zone) const {
    if (zone.dimension() != head_->dimension) return false;
    if (zone.isEmpty()) return true;
    for (const DBMHandle& member : *this) {
        if (member.equals(zone)) return true;
    }
    return false;
}

bool Federation::hasMemberEqual(const dbm_bound_t* dbm, uint32_t n) const {
    // The comparison below reads n * n words of each member, so a larger n would run past a
    // member's matrix.
    if (n != head_->dimension) return false;
    for (const DBMHandle& member : *this) {
        if (base_words_equal(member.bounds(), dbm, n * n)) return true;
    }
    return false;
}

bool Federation::hasHandle(const DBMHandle& zone, FederationCell** cell) const {
    for (FederationCell* c = head_->first; c != endCell; c = c->next) {
        // Compares handle words, not bounds, so a zone with the same bounds under another word is
        // not found; the raw hasMemberEqual compares the bounds. The cell pointer may be null and
        // is written only on a match.
        if (c->zone.word() == zone.word()) {
            if (cell != nullptr) *cell = c;
            return true;
        }
    }
    return false;
}

bool Federation::hasEmptyMember() const {
    for (const DBMHandle& member : *this) {
        if (member.isEmpty()) return true;
    }
    return false;
}

bool Federation::intersects(const Federation& other) const {
    if (other.isEmpty()) return false;
    const uint32_t n = head_->dimension;
    for (const DBMHandle& mine : *this) {
        for (const DBMHandle& theirs : other) {
            if (dbm_intersects(mine.bounds(), theirs.bounds(), n)) return true;
        }
    }
    return false;
}

bool Federation::intersects(const dbm_bound_t* dbm, uint32_t n) const {
    for (const DBMHandle& member : *this) {
        if (dbm_intersects(member.bounds(), dbm, n)) return true;
    }
    return false;
}

bool Federation::intersects(const DBMHandle& zone) const {
    // dbm_intersects reads no diagonal entry and would miss an empty mark at (0, 0), so an empty
    // zone is answered here.
    if (zone.isEmpty()) return false;
    return intersects(zone.bounds(), head_->dimension);
}

bool Federation::isUnbounded() const {
    for (const DBMHandle& member : *this) {
        if (dbm_is_unbounded(member.bounds(), head_->dimension)) return true;
    }
    return false;
}

bool Federation::containsPoint(const int32_t* point, uint32_t n) const {
    for (const DBMHandle& member : *this) {
        if (dbm_contains_int_point(point, member.bounds(), n)) return true;
    }
    return false;
}

bool Federation::containsPoint(const double* point, uint32_t n) const {
    for (const DBMHandle& member : *this) {
        if (dbm_contains_real_point(point, member.bounds(), n)) return true;
    }
    return false;
}

bool Federation::constraintSatisfiable(uint32_t i, uint32_t j, dbm_bound_t bound) const {
    const uint32_t n = head_->dimension;
    for (const DBMHandle& member : *this) {
        // An empty member has no valuation, yet its entries could still pass the comparison below.
        if (member.isEmpty()) continue;
        const dbm_bound_t* dbm = member.bounds();
        // Either the member already implies the constraint, or its opposite bound leaves room for
        // it. For x_i - x_j <= 3 the complement is x_j - x_i < -3: a member with x_j - x_i <= -3
        // passes, since a difference of exactly 3 fits, while one with < -3 fails.
        if (dbm[i * n + j] <= bound || dbm_bound_complement(bound) < dbm[j * n + i]) return true;
    }
    return false;
}
