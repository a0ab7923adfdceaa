// Predecessors by delay that avoid a bad set: the valuations from which
// letting time pass reaches the federation without passing through a bad
// valuation on the way. For one convex bad zone B,
//   pred(G, B) = (past(G) - past(B)) united with past((G ∩ past(B)) - B),
// and for a union of bad zones the intersection of the sets for each zone.

#include "dbm/federation.h"

namespace {

// this := pred(this, bad) for one bad zone, whose past is pastBad.
void avoid_one(Federation& goal, const DBMHandle& bad, const DBMHandle& pastBad) {
    Federation reachingBad(goal);
    reachingBad.intersect(pastBad);
    goal.past();
    goal.subtract(pastBad);
    if (!reachingBad.isEmpty()) {
        reachingBad.subtract(bad);
        reachingBad.past();
        goal.unite(reachingBad);
    }
}

DBMHandle past_of(const DBMHandle& zone) {
    DBMHandle result(zone);
    result.past();
    return result;
}

}  // namespace

void Federation::predecessorsAvoiding(const dbm_bound_t* bad, uint32_t n) {
    if (head_->count == 0) return;
    const DBMHandle zone(bad, n);
    avoid_one(*this, zone, past_of(zone));
}

void Federation::predecessorsAvoiding(const DBMHandle& bad) {
    if (head_->count == 0) return;
    if (bad.isEmpty()) {
        past();
        return;
    }
    const DBMHandle zone(bad);  // bad may be one of the members
    avoid_one(*this, zone, past_of(zone));
}

void Federation::predecessorsAvoiding(const Federation& bad) {
    if (head_->count == 0) return;
    if (bad.isEmpty()) {
        past();
        return;
    }
    if (bad.size() == 1) {
        predecessorsAvoiding(bad.firstCell()->zone);
        return;
    }
    const Federation badZones(bad);  // bad may be this very handle
    const Federation goal(*this);
    past();
    const Federation pastGoal(*this);
    const FederationCell* b = badZones.firstCell();
    {
        const DBMHandle pastBad = past_of(b->zone);
        Federation reachingBad(goal);
        reachingBad.intersect(pastBad);
        subtract(pastBad);
        if (!reachingBad.isEmpty()) {
            reachingBad.subtract(b->zone);
            reachingBad.past();
            unite(reachingBad);
        }
    }
    for (b = b->next; b != endCell && !isEmpty(); b = b->next) {
        const DBMHandle pastBad = past_of(b->zone);
        Federation reachingBad(goal);
        reachingBad.intersect(pastBad);
        Federation avoiding(pastGoal);
        avoiding.subtract(pastBad);
        if (!reachingBad.isEmpty()) {
            reachingBad.subtract(b->zone);
            reachingBad.past();
            avoiding.unite(reachingBad);
        }
        intersect(avoiding);
    }
}

namespace {

// Whether f lies in g: the cheap member-wise answer first, then the exact one.
bool lies_in(const Federation& f, const Federation& g) {
    return (f.approxRelation(g) & dbm_relation_subset) != 0 || f.isSubsetOf(g);
}

Federation predecessors(const Federation& goal, const DBMHandle& bad) {
    Federation result(goal);
    result.predecessorsAvoiding(bad);
    return result;
}

}  // namespace

bool Federation::isIncludedInPredecessors(const Federation& goal, const Federation& bad) const {
    if (head_->count == 0) return true;
    if (goal.isEmpty()) return false;
    // Every set below lies in the past of the goal, so not lying in it
    // settles the question.
    Federation pastGoal(goal);
    pastGoal.past();
    if (bad.isEmpty()) return lies_in(*this, pastGoal);
    if (!lies_in(*this, pastGoal)) return false;
    const FederationCell* b = bad.firstCell();
    Federation allowed = predecessors(goal, b->zone);
    if (bad.size() == 1) return isSubsetOf(allowed);
    if (!lies_in(*this, allowed)) return false;
    for (b = b->next; b != endCell; b = b->next) {
        if (allowed.isEmpty()) return false;
        const Federation avoiding = predecessors(goal, b->zone);
        if (!lies_in(*this, avoiding)) return false;
        allowed.intersect(avoiding);
    }
    return isSubsetOf(allowed);
}
