#ifndef TESSEL_CDD_ZONE_CONVERSION_H
#define TESSEL_CDD_ZONE_CONVERSION_H

// Zones into diagrams and back. A zone is a closed square matrix of
// dbm_bound_t with its dimension beside it; its clocks are the package's
// clocks 0 .. dim - 1.

#include <cstdint>

#include "cdd/reference.h"
#include "dbm/bound.h"

// The diagram of a closed zone, one node for each constraint pair of its
// minimal constraint system; false for a zone marked empty. dim must not
// exceed the package's clock count (std::invalid_argument otherwise).
cdd_ref_t cdd_from_dbm(const dbm_bound_t* dbm, uint32_t dim);

// Writes one zone of the diagram into dbm (closed, dimension dim) and returns
// the diagram without it. The zone is that of the first path whose first
// interval is not false; reduce the diagram first so that the path is
// feasible. A path whose constraints leave no valuation with non-negative
// clocks writes the empty mark, and that path's valuations are removed. Parts
// of the path the zone cannot hold (boolean levels, clocks from dim up) are
// removed together with the zone, so the result is the diagram minus exactly
// what was taken.
cdd_ref_t cdd_extract_dbm(cdd_ref_t cdd, dbm_bound_t* dbm, uint32_t dim);

#endif
