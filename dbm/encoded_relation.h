#ifndef TESSEL_DBM_ENCODED_RELATION_H
#define TESSEL_DBM_ENCODED_RELATION_H

// Relation of a closed zone to an encoded block (dbm/encoded_dbm.h), decided
// on the stored constraints without decoding where possible. A corrupt block
// ends the process (status 2) with "... invalid encoded DBM to compute
// relation with".

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"
#include "dbm/relation.h"

// With a scratch matrix of n * n entries, the exact relation code of dbm to
// the block's zone (decoding into scratch only when the stored constraints do
// not decide). Without one (scratch null), dbm_relation_subset when dbm lies
// inside the block's zone, equal zones included, and dbm_relation_different
// otherwise. Zones of another dimension are different.
dbm_relation_t dbm_relation_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                                    dbm_bound_t* scratch);

// The same, except that inclusion found on the stored constraints of a minimal
// block is answered dbm_relation_subset without deciding whether the zones are
// equal.
dbm_relation_t dbm_relation_encoded_lazy(const dbm_bound_t* dbm, uint32_t n,
                                         const encoded_dbm_t* block, dbm_bound_t* scratch);

// Whether dbm lies inside the block's zone, decided without decoding: a
// minimal block answers dbm_relation_subset when dbm satisfies every stored
// constraint (the zones may be equal), dbm_relation_different when dbm is
// looser than one stored constraint and tighter than another, and
// dbm_relation_undecided when it is looser somewhere but nowhere tighter
// (the block's zone may lie inside dbm: only its closed form tells). A full
// copy answers its exact relation; zones of another dimension are different.
constexpr dbm_relation_t dbm_relation_undecided = 4;
dbm_relation_t dbm_inclusion_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block);

#endif
