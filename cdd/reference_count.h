#ifndef TESSEL_CDD_REFERENCE_COUNT_H
#define TESSEL_CDD_REFERENCE_COUNT_H

// Reference counting of diagram nodes. Operations return unreferenced
// results; whoever keeps one references it (normally by a CDDHandle) and
// releases it when done. A count that reaches 1023 sticks there and the node
// is never freed. The terminal is never counted, so references to false and
// true may be taken and dropped at any time, even with the package stopped.

#include "cdd/reference.h"

// Adds a reference; a released node that is referenced again is revived.
void cdd_ref(cdd_ref_t r);

// Drops a reference. A node whose count reaches 0 dies: it stays in its
// unique table, counted dead, until a collection frees it or a lookup revives
// it, and its children lose the reference it held. Releasing a node nobody
// holds reports -4 and returns it; otherwise returns 0. Does nothing while the
// package is stopped. Allocates nothing and never throws.
int cdd_deref(cdd_ref_t r) noexcept;

// Brings a dead node back: it counts as in use again and takes back its
// references on its children (reviving those that died with it). Its own
// count stays 0 for the holder that found it. Does nothing to a live node.
// Allocates nothing.
void cdd_revive(cdd_ref_t r) noexcept;

#endif
