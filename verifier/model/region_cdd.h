#ifndef TESSEL_VERIFIER_MODEL_REGION_CDD_H
#define TESSEL_VERIFIER_MODEL_REGION_CDD_H

// A region as a clock difference diagram (for the deadlock predicate). The
// diagram package must be started with at least the region's clocks.

#include <cstdint>

#include "cdd/handle.h"

namespace region {

// The diagram of the region's valuations, counted.
CDDHandle toCDD(const int32_t* region);

}  // namespace region

#endif
