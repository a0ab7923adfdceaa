#ifndef TESSEL_CDD_REDUCE_H
#define TESSEL_CDD_REDUCE_H

// Removal of infeasible paths: the same set, with every path whose
// constraints contradict each other gone, so a diagram is empty exactly when
// its reduction is false. The result depends on the path above each node, so
// the reduction has no cache.

#include "cdd/reference.h"

cdd_ref_t cdd_reduce(cdd_ref_t cdd);

// The recursion under the constraints already in the package's path graph
// (used by the one-pass apply and reduce).
cdd_ref_t cdd_reduce_under_path(cdd_ref_t cdd);

#endif
