// Reductions: rewriting the member list into fewer members that cover the same
// valuations. They change the head in place, so every sharer sees the shorter
// list, which stands for the same set.

#include "dbm/federation.h"
#include "dbm/intersection.h"
#include "dbm/scratch.h"

namespace {

// How two members compare, entry pair by entry pair.
struct PairShape {
    bool separated = false;  // a gap lies between them: their union is not convex
    bool sub = true;         // the first lies in the second
    bool sup = true;         // the second lies in the first
    bool both = false;       // some pair of clocks has both bounds equal
    bool one = false;        // some pair of clocks has one bound equal
};

inline bool finite(dbm_bound_t b) {
    return b != dbm_infinity;
}

// The bounds a (on x_i - x_j) and b (on x_j - x_i) leave no valuation between
// them: their constants sum below 0, or to 0 with both bounds strict.
inline bool leaves_gap(dbm_bound_t a, dbm_bound_t b) {
    // The low bit marks a weak bound. For x < 3 (6) and x > 3 (-6) the sum is 0, a gap; with x <=
    // 3 (7) it is 1, no gap, since the two zones meet at 3. The 64-bit sum cannot overflow.
    return finite(a) && finite(b) && int64_t{a} + b - (a & b & 1) <= 0;
}

// The same for the closures (strictness ignored): constants summing below 0.
inline bool leaves_relaxed_gap(dbm_bound_t a, dbm_bound_t b) {
    // With 6 and -6 the test is -6 >= -5, so x < 3 and x > 3 count as touching; with x > 4 (-8) it
    // is -6 >= -7, a gap.
    return finite(a) && finite(b) && 1 - int64_t{a | 1} >= int64_t{b | 1};
}

// Visits each pair of clocks once and looks at both of its bounds. The zones must be closed for
// sub and sup to mean inclusion. Relaxed changes only the gap test.
template <bool Relaxed>
PairShape compare_pair(const dbm_bound_t* m1, const dbm_bound_t* m2, uint32_t n) {
    PairShape s;
    // With a single clock there is one pair, and two intervals without a gap always have a convex
    // union, even when no bound is equal: [1,3] and [2,5] give [1,5]. Starting at true lets the
    // callers try that merge.
    s.both = n <= 2;
    s.one = n <= 2;
    for (uint32_t i = 1; i < n; ++i) {
        for (uint32_t j = 0; j < i; ++j) {
            const dbm_bound_t a_ij = m1[i * n + j];
            const dbm_bound_t a_ji = m1[j * n + i];
            const dbm_bound_t b_ij = m2[i * n + j];
            const dbm_bound_t b_ji = m2[j * n + i];
            const bool gap = Relaxed
                                 ? leaves_relaxed_gap(a_ij, b_ji) || leaves_relaxed_gap(a_ji, b_ij)
                                 : leaves_gap(a_ij, b_ji) || leaves_gap(a_ji, b_ij);
            if (gap) {
                // The other flags cover only the pairs seen so far, so callers must test separated
                // first.
                s.separated = true;
                return s;
            }
            s.sub = s.sub && a_ij <= b_ij && a_ji <= b_ji;
            s.sup = s.sup && a_ij >= b_ij && a_ji >= b_ji;
            s.both = s.both || (a_ij == b_ij && a_ji == b_ji);
            s.one = s.one || a_ij == b_ij || a_ji == b_ji;
        }
    }
    return s;
}

// Whether the convex union of two zones adds no valuation: their union is
// exactly hull, which is then returned through hull.
bool union_is_convex(const DBMHandle& a, const DBMHandle& b, DBMHandle& hull) {
    // hull is overwritten even when the answer is false, so callers use it only after a true
    // result.
    hull = a;
    hull.unionHandle(b);
    Federation rest(hull);
    rest.subtract(a);
    rest.subtract(b);
    return rest.isEmpty();
}

}  // namespace

// Drops members that lie in a single other member, in two passes: the first clears the pointers of
// those to go, the second unlinks their cells.
void Federation::reduceIncluded() {
    const uint32_t m = head_->count;
    if (m < 2) return;
    const uint32_t n = head_->dimension;
    dbm_detail::ScratchArray<const dbm_bound_t*, 256> members(m);
    memberBounds(members.get());
    uint32_t last = m;  // the last index cleared, m for none
    for (uint32_t i = 0; i + 1 < m; ++i) {
        if (members[i] == nullptr) continue;
        for (uint32_t j = i + 1; j < m; ++j) {
            if (members[j] == nullptr) continue;
            const dbm_relation_t r = dbm_relation(members[i], members[j], n);
            if (r == dbm_relation_superset) {
                // Only a strict superset clears j. Equal members fall into the next branch, which
                // clears i, so the last of several equal members is the one that stays.
                members[j] = nullptr;
                if (last == m || j > last) last = j;
            } else if (r != dbm_relation_different) {
                members[i] = nullptr;
                if (last == m || i > last) last = i;
                // Whatever member i had already displaced also lies in member j, so nothing is
                // lost by leaving early.
                break;
            }
        }
    }
    if (last == m) return;
    FederationCell** link = &head_->first;
    // link addresses the pointer that leads to cell k, so it stays put after a removal. Nothing
    // after index last was cleared, so the walk can end there.
    for (uint32_t k = 0; k <= last; ++k) {
        FederationCell* cell = *link;
        if (members[k] == nullptr) {
            *link = cell->next;
            releaseCell(cell);
            --head_->count;
        } else {
            link = &cell->next;
        }
    }
}

// Drops members covered by the others together, which pairwise comparison misses: of [0,2], [1,3]
// and [2,4], the middle one goes.
void Federation::reduceByCover() {
    if (head_->count < 2) return;
    FederationCell** link = &head_->first;
    while (*link != endCell) {
        FederationCell* r = *link;
        *link = r->next;
        // The member has to be out of the list and the count before the tests, or it would be
        // found covered by itself.
        --head_->count;
        if (allMembersIn(r->zone)) {
            releaseCells(head_->first);
            r->next = endCell;
            head_->first = r;
            head_->count = 1;
            return;
        }
        if (r->zone.isSubsetOfFederation(*this)) {
            releaseCell(r);
            if (head_->count <= 1) return;
        } else {
            // Puts the member back in its old place, so the order of the survivors does not
            // change.
            r->next = *link;
            *link = r;
            ++head_->count;
            link = &r->next;
        }
    }
}

// Compares each member with those after it, dropping included ones and joining pairs whose union
// is convex. link1 and link2 address the pointers that lead to m1 and m2, and have to stay valid
// through each unlinking.
void Federation::reduceByMerging() {
    if (head_->count < 2) return;
    const uint32_t n = head_->dimension;
    bool merged = false;
    FederationCell** link1 = &head_->first;
    while (*link1 != endCell) {
        FederationCell* m1 = *link1;
        bool m1Removed = false;
        FederationCell** link2 = &m1->next;
        while (*link2 != endCell) {
            FederationCell* m2 = *link2;
            // After a merge the scan starts again from the head and so runs into m1 itself.
            if (m2 == m1) {
                link2 = &m1->next;
                continue;
            }
            const PairShape s = compare_pair<false>(m1->zone.bounds(), m2->zone.bounds(), n);
            if (s.separated) {
                link2 = &m2->next;
            } else if (s.sub) {
                *link1 = m1->next;
                releaseCell(m1);
                --head_->count;
                m1Removed = true;
                break;
            } else if (s.sup) {
                // link1 would otherwise point into the released cell. Once m2 is unlinked, the
                // pointer at link2 is the one that leads to m1.
                if (link1 == &m2->next) link1 = link2;  // m2 lay just before m1
                *link2 = m2->next;
                releaseCell(m2);
                --head_->count;
            } else if (s.both) {
                // Equal bounds on some pair only make a convex union worth testing; the
                // subtraction in union_is_convex decides.
                DBMHandle hull;
                if (union_is_convex(m1->zone, m2->zone, hull)) {
                    m1->zone = std::move(hull);
                    if (link1 == &m2->next) link1 = link2;
                    *link2 = m2->next;
                    releaseCell(m2);
                    --head_->count;
                    merged = true;
                    // Each such restart has used up a member, so there are fewer of them than
                    // members.
                    link2 = &head_->first;  // the grown m1 may now absorb earlier members
                } else {
                    link2 = &m2->next;
                }
            } else {
                link2 = &m2->next;
            }
        }
        // When m1 was removed, *link1 already leads to its successor.
        if (!m1Removed) link1 = &m1->next;
    }
    if (merged) reduceIncluded();
}

// Subtracts the federation from its hull, merges what is left, and subtracts that from the hull
// again, which yields the same set cut differently. If the members fill the hull, the complement
// is empty and one zone remains.
void Federation::reduceByComplement() {
    if (head_->count < 2) return;
    DBMHandle hull;
    hull.unionFederation(*this);
    Federation complement(hull);
    complement.subtract(*this);
    complement.reduceByMerging();
    Federation rebuilt(hull);
    rebuilt.subtract(complement);
    rebuilt.reduceByMerging();
    // For [0,1] and [3,4] the hull is [0,4] and the complement (1,3); the rebuilt list has two
    // members again, so the old one stays. On a swap, the old cells leave with rebuilt.
    if (rebuilt.size() < head_->count) {
        FederationHead* other = rebuilt.head_;
        std::swap(head_->first, other->first);
        std::swap(head_->count, other->count);
    }
}

// Moves the cells without copying and leaves from empty. from must be a different federation, and
// its head must not be shared, as it is emptied in place.
void Federation::appendAtEnd(Federation& from) {
    FederationHead* source = from.head_;
    if (source->count == 0) return;
    FederationCell** link = &head_->first;
    while (*link != endCell) link = &(*link)->next;
    *link = source->first;
    head_->count += source->count;
    source->first = nullptr;
    source->count = 0;
}

// For each m1, gathers later members that share a bound with it into a group, and tries to express
// m1 and the group with fewer zones. Results go to the end of the list, where the loop meets them
// again; position moves on only when m1 stays as it is.
void Federation::reduceByGroups() {
    if (head_->count < 2) return;
    const uint32_t n = head_->dimension;
    FederationCell** position = &head_->first;
    while (*position != endCell) {
        FederationCell* m1 = *position;
        Federation group(n);  // members moved out of the list, joined into hull
        DBMHandle hull(m1->zone);
        bool restart = false;
        for (FederationCell** link2 = &m1->next; !restart && *link2 != endCell;) {
            FederationCell* m2 = *link2;
            const PairShape s = compare_pair<true>(m1->zone.bounds(), m2->zone.bounds(), n);
            if (s.separated) {
                link2 = &m2->next;
                continue;
            }
            if (s.sub) {
                *position = m1->next;
                releaseCell(m1);
                --head_->count;
                // The group's members were unlinked from this list, so they must return before the
                // round is abandoned.
                appendAtEnd(group);
                restart = true;
                continue;
            }
            if (s.sup) {
                *link2 = m2->next;
                releaseCell(m2);
                --head_->count;
                continue;
            }
            if (s.both) {
                DBMHandle merged;
                if (union_is_convex(m1->zone, m2->zone, merged)) {
                    m1->zone = std::move(merged);
                    *link2 = m2->next;
                    releaseCell(m2);
                    --head_->count;
                    // The group and hull were gathered around the old, smaller m1, so the round
                    // starts over with the merged zone.
                    appendAtEnd(group);
                    restart = true;
                    continue;
                }
            }
            // A shared bound is enough to join the group. The hull grows with each one, and may
            // come to cover members skipped earlier, which the later loop collects.
            if (s.one) {
                hull.unionHandle(m2->zone);
                *link2 = m2->next;
                --head_->count;
                group.pushCell(m2);
                continue;
            }
            link2 = &m2->next;
        }
        if (restart) continue;
        if (group.isEmpty()) {
            position = &m1->next;
            continue;
        }
        // Everything else the hull covers joins the group.
        for (FederationCell** link = &m1->next; *link != endCell;) {
            FederationCell* cell = *link;
            if (dbm_is_subset(cell->zone.bounds(), hull.bounds(), n)) {
                *link = cell->next;
                --head_->count;
                group.pushCell(cell);
            } else {
                link = &cell->next;
            }
        }
        group.reduceByMerging();
        // The gaps are the part of the hull that neither m1 nor the group covers.
        Federation gaps(hull);
        gaps.subtract(m1->zone);
        gaps.subtract(group);
        if (gaps.isEmpty()) {
            // m1 and the group make up the hull exactly.
            m1->zone = hull;
            group.clear();
            // Otherwise the same position is tried again, because the larger m1 may now combine
            // with other members.
            if (head_->count == 1) return;
            continue;
        }
        gaps.reduceByMerging();
        // The hull without its gaps is exactly m1 together with the group.
        Federation rebuilt(hull);
        rebuilt.subtract(gaps);
        rebuilt.reduceByMerging();
        // The old form takes group.size() + 1 zones, counting m1, so equality still saves one: 3
        // rebuilt zones replace m1 and a group of 3.
        if (rebuilt.size() <= group.size()) {
            *position = m1->next;
            releaseCell(m1);
            --head_->count;
            group.clear();
            appendAtEnd(rebuilt);
            continue;
        }
        // A second cell with m1's zone lets reduceByCover judge m1 against the group while m1
        // keeps its place in the list.
        FederationCell* shared = allocateCell(endCell);
        shared->zone = m1->zone;
        group.pushCell(shared);
        group.reduceByCover();
        FederationCell* front = group.head_->first;
        // If the front cell still carries m1's handle word, the copy survived: it is taken out and
        // m1 stays. Otherwise the group covers m1, which is released.
        if (front->zone.word() == m1->zone.word()) {
            group.head_->first = front->next;
            --group.head_->count;
            releaseCell(front);
            position = &m1->next;
        } else {
            *position = m1->next;
            releaseCell(m1);
            --head_->count;
        }
        appendAtEnd(group);
    }
}

// Splits the members into components linked by touching closures, reduces each on its own and
// gathers the results. Chains count: if A touches B and B touches C, all three share a group even
// when A and C are apart.
void Federation::reduceByComponents() {
    if (head_->count == 2) {
        reduceByGroups();
        return;
    }
    if (head_->count < 2) return;
    const uint32_t n = head_->dimension;
    Federation result(n);
    Federation group(n);
    dbm_detail::ScratchArray<dbm_bound_t, 256> scratch(n * n);
    while (head_->first != endCell) {
        // The group grows from the first member by everything whose relaxed
        // closure touches a member already in it, in order of discovery.
        FederationHead* g = group.head_;
        FederationCell* seed = head_->first;
        head_->first = seed->next;
        --head_->count;
        seed->next = endCell;
        // The old pointer is overwritten without a release, so the group must enter each round
        // without cells.
        g->first = seed;
        g->count = 1;
        FederationCell* tail = seed;
        // Cells found below are added at the tail of this same list, so the loop also reaches them
        // and looks for their neighbours.
        for (FederationCell* e = g->first; e != endCell; e = e->next) {
            for (FederationCell** link = &head_->first; *link != endCell;) {
                FederationCell* cell = *link;
                // Only the yes or no answer matters; the matrix written to scratch is never read.
                if (dbm_intersect_relaxed(scratch.get(), e->zone.bounds(), cell->zone.bounds(),
                                          n)) {
                    *link = cell->next;
                    --head_->count;
                    cell->next = endCell;
                    tail->next = cell;
                    tail = cell;
                    ++g->count;
                } else {
                    link = &cell->next;
                }
            }
        }
        group.reduceByGroups();
        group.reduceByComplement();
        result.appendFederation(group);
    }
    // The list moves into the existing head, so sharers see it too. Emptying result's head keeps
    // the cells in one list only.
    head_->first = result.head_->first;
    head_->count = result.head_->count;
    result.head_->first = nullptr;
    result.head_->count = 0;
}
