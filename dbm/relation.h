#ifndef TESSEL_DBM_RELATION_H
#define TESSEL_DBM_RELATION_H

// Inclusion between two closed zones of the same dimension. The relation
// codes are shared by the whole system (encoded zones, stored states).

#include <cstdint>

#include "dbm/bound.h"

using dbm_relation_t = uint32_t;
constexpr dbm_relation_t dbm_relation_different = 0;  // neither contains the other
constexpr dbm_relation_t dbm_relation_superset = 1;   // the first strictly contains the second
constexpr dbm_relation_t dbm_relation_subset = 2;     // the first is strictly inside the second
constexpr dbm_relation_t dbm_relation_equal = 3;

// True when a is included in b.
bool dbm_is_subset(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n);

// Relation code of a to b.
dbm_relation_t dbm_relation(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n);

// "Different", "Superset", "Subset", "Equal", or "Error" for any other code.
const char* dbm_relation_name(dbm_relation_t relation);

#endif
