#ifndef TESSEL_CDD_NODE_CONSTRUCTORS_H
#define TESSEL_CDD_NODE_CONSTRUCTORS_H

// The only ways nodes come into being: each looks the node up in its level's
// unique subtable (reviving it when it is dead) and makes it when missing, so
// equal diagrams are the same reference. Results are unreferenced.

#include <cstdint>

#include "cdd/node.h"
#include "cdd/reference.h"

// A boolean node; equal children give the child itself, and a complemented low
// child gives the complement of the node with both children complemented.
cdd_ref_t cdd_make_bool_node(uint32_t level, cdd_ref_t low, cdd_ref_t high);

// An interval node from n >= 1 pairs that satisfy the node invariants
// (strictly increasing bounds ending with dbm_infinity, adjacent children
// different, the first child not complemented); one pair gives its child.
// Nodes with more pairs than cdd_init was told are made all the same, in a
// table of their own size.
cdd_ref_t cdd_make_interval_node(uint32_t level, const cdd_pair_t* pairs, uint32_t n);

#endif
