#ifndef TESSEL_DBM_RELAXATION_H
#define TESSEL_DBM_RELAXATION_H

// Turning strict bounds into non-strict ones (towards the topological closure
// of a zone). All three keep a closed matrix closed.

#include <cstdint>

#include "dbm/bound.h"

// Every strict finite bound becomes non-strict.
void dbm_relax_all(dbm_bound_t* dbm, uint32_t n);

// The strict bounds of column k become non-strict, except where a strict path
// through another clock keeps them strict; column 0 makes every upper bound
// non-strict as far as the zone allows.
void dbm_relax_column(dbm_bound_t* dbm, uint32_t n, uint32_t k);

// The same for row k (row 0: the lower bounds).
void dbm_relax_row(dbm_bound_t* dbm, uint32_t n, uint32_t k);

#endif
