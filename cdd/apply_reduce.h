#ifndef TESSEL_CDD_APPLY_REDUCE_H
#define TESSEL_CDD_APPLY_REDUCE_H

// cdd_reduce(cdd_apply(a, b, op)) in one pass, without building the
// unreduced diagram: the combination is computed under the constraints of the
// path it is on. It reads the apply cache but never writes it.

#include <cstdint>

#include "cdd/reference.h"

cdd_ref_t cdd_apply_reduce(cdd_ref_t a, cdd_ref_t b, uint32_t op);

#endif
