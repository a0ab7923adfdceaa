#ifndef TESSEL_CDD_TRAVERSAL_H
#define TESSEL_CDD_TRAVERSAL_H

// Walks over the nodes of a diagram: marking, counting and checking.

#include "cdd/reference.h"

// Set or clear the visited mark on every node reachable from cdd (the
// terminal excluded); a marked node's children are not visited again.
void cdd_mark(cdd_ref_t cdd);
void cdd_unmark(cdd_ref_t cdd);

// Nodes of the diagram, the terminal not counted; -18 (reported) for the null
// reference.
int cdd_node_count(cdd_ref_t cdd);
// Pairs of its interval nodes plus 2 for each boolean node; -18 (reported)
// for the null reference.
int cdd_edge_count(cdd_ref_t cdd);

// Writes "Invalid CDD\n" on standard error for each node that has a child
// nobody holds; each node is looked at once.
void cdd_check(cdd_ref_t cdd);

#endif
