#ifndef TESSEL_DBM_ENCODED_READER_H
#define TESSEL_DBM_ENCODED_READER_H

// Decoding encoded blocks (dbm/encoded_dbm.h). A corrupt block ends the
// process (status 2) with "... invalid encoded DBM to read".

#include <cstdint>

#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"

// Writes the closed zone of the block into dst (n * n entries) and returns n.
uint32_t dbm_read_encoded(dbm_bound_t* dst, const encoded_dbm_t* block);

// The minimal graph of the block's zone into matrix, with its count. Unless
// decoded is set, the block is first decoded into dbm; with decoded set, dbm
// must already hold the block's zone.
uint32_t dbm_minimal_graph_encoded(uint32_t* matrix, const encoded_dbm_t* block, bool decoded,
                                   dbm_bound_t* dbm);

#endif
