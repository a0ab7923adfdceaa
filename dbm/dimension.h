#ifndef TESSEL_DBM_DIMENSION_H
#define TESSEL_DBM_DIMENSION_H

// Changing the set of clocks of a zone. Clock sets are bit strings of 32-bit
// words (position k is bit k % 32 of word k / 32); the set bits of a string,
// in increasing order, are the clocks of the matrix, position 0 first.

#include <cstdint>

#include "dbm/bound.h"

// For each set position k of new_bits, in order: new_index[k] = its index in
// the new matrix, and old_index[that index] = the index of the same clock in
// the old matrix, or -1 when the clock is new. Other slots of new_index are
// not written. Returns the number of clocks of the new matrix.
uint32_t dbm_bits_to_index_table(const uint32_t* old_bits, const uint32_t* new_bits, uint32_t words,
                                 uint32_t* new_index, int32_t* old_index);

// Writes the new m * m matrix from the old n * n one: kept clocks keep their
// constraints, new clocks are free (only x >= 0). Closed when src is.
void dbm_copy_to_dimension(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t m, uint32_t n,
                           const int32_t* old_index);

// Both steps; returns the new dimension.
uint32_t dbm_change_dimension(const dbm_bound_t* src, dbm_bound_t* dst, uint32_t n,
                              const uint32_t* old_bits, const uint32_t* new_bits, uint32_t words,
                              uint32_t* new_index);

#endif
