/*
 * Computes, in place, the region from which a transition leads into the given one. A recorder
 * collects the clock constraints of invariants and guards and the clock assignments of updates;
 * the assignments are then undone on the matrix and the constraints applied. The result is true
 * even if the region ends up empty, so emptiness has to be read from the region.
 */
#include <cstdint>

#include "dbm/constrain.h"
#include "dbm/free_clock.h"
#include "dbm/properties.h"
#include "verifier/model/bug.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/region.h"
#include "verifier/model/region_recorder.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"

bool System::preimage(SymbolicState& state, ConstEdgeArray edges, int32_t* region) {
    RegionRecorder recorder(state);
    for (uint32_t p = 0; p < state.processCount; ++p) {
        Location* location = state.getLocation(static_cast<int32_t>(p));
        if (location->invariant) location->invariant->evaluate(recorder);
    }
    // All guards are recorded before the first update, so no guard sees an update's effect.
    for (Edge* edge : edges) edge->constrainGuard(recorder);
    for (Edge* edge : edges) edge->applyUpdate(recorder);

    const uint32_t n = region::dimension(region);
    dbm_bound_t* matrix = region::matrix(region);
    const auto& assignments = recorder.getAssignments();
    // Undone last to first, since the last assignment decides a clock's final value. After x := 1,
    // x := 3 a region with x = 3 survives: x is held to 3 and freed, then held to 1 and freed. The
    // other order would empty it at x = 1.
    for (auto it = assignments.rbegin(); it != assignments.rend(); ++it) {
        const auto [clock, value] = *it;
        if (clock <= 0 || static_cast<uint32_t>(clock) >= n) {
            throw Bug("Clock assignment out of range in a transition's preimage");
        }
        // Once empty the region stays so; nothing more to undo.
        if (!dbm_constrain_clock_equal(matrix, n, static_cast<uint32_t>(clock), value)) {
            return true;
        }
        dbm_free_clock(matrix, n, static_cast<uint32_t>(clock));
    }

    const auto& constraints = recorder.getConstraints();
    if (constraints.size() == 1) {
        const ClockConstraintTriple& only = constraints.front();
        dbm_constrain(matrix, n, static_cast<uint32_t>(only.i), static_cast<uint32_t>(only.j),
                      only.bound);
    } else if (!constraints.empty()) {
        // The recorded triples are passed on without copying, so both structs must have the same
        // layout; the assertion compares their sizes.
        static_assert(sizeof(ClockConstraintTriple) == sizeof(dbm_constraint_t));
        dbm_constrain_many(matrix, n, reinterpret_cast<const dbm_constraint_t*>(constraints.data()),
                           static_cast<uint32_t>(constraints.size()));
    }
    return true;
}
