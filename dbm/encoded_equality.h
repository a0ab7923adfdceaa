#ifndef TESSEL_DBM_ENCODED_EQUALITY_H
#define TESSEL_DBM_ENCODED_EQUALITY_H

// Whether an encoded block (dbm/encoded_dbm.h) holds exactly a given closed
// zone. A corrupt block ends the process (status 2) with "... invalid encoded
// DBM to compare with".

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"

// Minimal blocks are compared with the zone's own minimal graph, which is the
// same for equal zones, without decoding.
bool dbm_equal_encoded(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block);

// The same with the zone's minimal graph computed by the caller
// (dbm_minimal_graph); the implied lower bounds are dropped from matrix in
// place and *count is updated, ready for dbm_write_encoded_graph.
bool dbm_equal_encoded_graph(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix, uint32_t* count,
                             const encoded_dbm_t* block);

// The same by decoding minimal blocks into scratch (n * n entries) and
// comparing whole matrices.
bool dbm_equal_encoded_decoding(const dbm_bound_t* dbm, uint32_t n, const encoded_dbm_t* block,
                                dbm_bound_t* scratch);

#endif
