/*
 * Applies guards and clock assignments in place to the matrix inside the proxy's own region.
 */
#include "server/proxy_state.h"

#include "dbm/constrain.h"
#include "dbm/properties.h"
#include "dbm/update.h"
#include "verifier/model/region.h"

bool ProxyState::constrain(const int32_t* triples, uint32_t count) {
    const uint32_t n = region::dimension(zone);
    dbm_bound_t* matrix = region::matrix(zone);
    // Without constraints nothing is tightened, so the answer is whether the zone already holds a
    // valuation.
    if (count == 0) return !dbm_is_empty(matrix, n);
    if (count == 1) {
        return dbm_constrain(matrix, n, static_cast<uint32_t>(triples[0]),
                             static_cast<uint32_t>(triples[1]), triples[2]);
    }
    // Relies on dbm_constraint_t having the triples' layout: two clock indices, then the bound.
    return dbm_constrain_many(matrix, n, reinterpret_cast<const dbm_constraint_t*>(triples), count);
}

void ProxyState::assignClock(int32_t clock, int32_t value) {
    dbm_assign_clock(region::matrix(zone), region::dimension(zone), static_cast<uint32_t>(clock),
                     value);
}
