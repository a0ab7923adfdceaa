#ifndef TESSEL_CDD_APPLY_H
#define TESSEL_CDD_APPLY_H

// Boolean combinations of diagrams. Results are unreferenced. Referenced
// arguments are left as they were; an argument nobody holds (another
// operation's result) is released when the operation is done with it, so
// operations can be chained without leaving garbage behind.

#include <cstdint>

#include "cdd/reference.h"
#include "dbm/bound.h"

// op is cdd_op_and or cdd_op_xor.
cdd_ref_t cdd_apply(cdd_ref_t a, cdd_ref_t b, uint32_t op);

inline cdd_ref_t cdd_and(cdd_ref_t a, cdd_ref_t b) {
    return cdd_apply(a, b, cdd_op_and);
}
inline cdd_ref_t cdd_or(cdd_ref_t a, cdd_ref_t b) {
    return cdd_not(cdd_apply(cdd_not(a), cdd_not(b), cdd_op_and));
}
inline cdd_ref_t cdd_xor(cdd_ref_t a, cdd_ref_t b) {
    return cdd_apply(a, b, cdd_op_xor);
}
inline cdd_ref_t cdd_minus(cdd_ref_t a, cdd_ref_t b) {
    return cdd_apply(a, cdd_not(b), cdd_op_and);
}

// (f and g) or (not f and h).
cdd_ref_t cdd_ite(cdd_ref_t f, cdd_ref_t g, cdd_ref_t h);

// a and (lower < level's difference <= upper).
cdd_ref_t cdd_and_interval(cdd_ref_t a, uint32_t level, dbm_bound_t lower, dbm_bound_t upper);

#endif
