#ifndef TESSEL_DBM_MINIMAL_GRAPH_H
#define TESSEL_DBM_MINIMAL_GRAPH_H

// The minimal constraint graph of a closed non-empty zone: the constraints
// that no other constraint of the graph implies. Clocks whose differences are
// fixed form classes; the graph holds one cycle through each class and the
// non-redundant edges between class representatives. It is a function of the
// closed matrix alone (same classes, same representatives, same order every
// time), so equal zones give equal graphs.
//
// The graph is a bit matrix of n * n bits, bit i * n + j for the constraint
// (i, j), stored in dbm_bit_matrix_words(n) words (bit k is bit k % 32 of
// word k / 32).

#include <cstdint>

#include "dbm/bound.h"

constexpr uint32_t dbm_bit_matrix_words(uint32_t n) {
    return (n * n + 31) / 32;
}

// Returns the number of constraints (bits set).
uint32_t dbm_minimal_graph(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix);

// Clears the row-0 bits whose bound is (<= 0): every zone has x >= 0 anyway.
// Returns the new count.
uint32_t dbm_drop_implied_lower_bounds(const dbm_bound_t* dbm, uint32_t n, uint32_t* matrix,
                                       uint32_t count);

// The inverse for a graph read back with its zone: sets again the row-0
// (<= 0) bits that the minimal graph holds. Returns the new count.
uint32_t dbm_restore_lower_bounds(uint32_t* matrix, const dbm_bound_t* dbm, uint32_t n,
                                  uint32_t count);

// Writes i | (j << 16) for each of the first count constraints of the matrix.
void dbm_bits_to_pairs(const uint32_t* matrix, uint32_t count, uint32_t* out, uint32_t n);

#endif
