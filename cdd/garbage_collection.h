#ifndef TESSEL_CDD_GARBAGE_COLLECTION_H
#define TESSEL_CDD_GARBAGE_COLLECTION_H

// Collection returns the dead nodes of a table to its free list. It is lazy:
// the allocator prefers a new page while at most a fifth of the table is
// dead, and collects only the table that ran dry. Fresh results that nobody
// has referenced yet are not dead and stay.
//
// A dead node left in another table may still name a node freed here; it can
// only come back through a lookup whose key holds live nodes (so the words it
// names are valid again) or through a cache entry, and the caches are flushed
// of every entry naming a dead node before each collection.

#include "cdd/node_table.h"

// Sweeps the table's dead nodes and reports to the collection hook. The
// caller flushes the caches first.
void cdd_collect_garbage(cdd_node_table_t* table);

// Flushes the caches, then collects every table that is short of free nodes
// (at most 5 %) and has many dead ones (more than 20 %).
void cdd_gc();

#endif
