// The handle operations that read a federation's members.

#include "dbm/dbm_handle.h"
#include "dbm/federation.h"
#include "dbm/intersection.h"

bool DBMHandle::intersectsFederation(const Federation& federation) const {
    if (isEmpty()) return false;
    for (const DBMHandle& member : federation) {
        if (dbm_intersects(bounds(), member.bounds(), federation.dimension())) return true;
    }
    return false;
}

bool DBMHandle::isSubsetOfFederation(const Federation& federation) const {
    if (isEmpty()) return true;
    if (federation.isEmpty()) return false;
    const FederationCell* first = federation.firstCell();
    if (dbm_is_subset(bounds(), first->zone.bounds(), dimension())) return true;
    // With one member the test above already decides. With several, no single member need hold the
    // zone: [0, 4] is covered by [0, 2] and [2, 4] together, so what is left after subtracting
    // them must be empty.
    if (federation.size() == 1) return false;
    Federation rest(*this);
    rest.subtract(federation);
    return rest.isEmpty();
}

// The result is the convex hull, which may contain points of no member.
void DBMHandle::unionFederation(const Federation& federation) {
    for (const DBMHandle& member : federation) {
        if (isEmpty()) {
            *this = member;
        } else {
            unionRaw(member.bounds(), dimension());
        }
    }
}
