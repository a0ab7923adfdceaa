#ifndef TESSEL_DBM_FEDERATION_CELL_H
#define TESSEL_DBM_FEDERATION_CELL_H

// The two records a federation is made of. Both come from process-wide pools
// of whole blocks (dbm/federation.h) and go back to their free lists; code
// that builds federations by hand links them itself.

#include <cstdint>

#include "dbm/dbm_handle.h"

// One member: a counted reference to a zone. At rest it is never the empty
// zone; a released cell holds the empty zone of dimension 1.
struct FederationCell {
    FederationCell* next;
    DBMHandle zone;
};

// The shared part of a federation: its member list and the dimension of every
// member, kept when the list is empty.
struct FederationHead {
    uint32_t count;  // number of cells in the list
    union {
        FederationCell* first;     // in use: the first cell, or null when empty
        FederationHead* nextFree;  // pooled: the next free head
    };
    uint32_t refCount;  // Federation handles sharing this head
    uint32_t dimension;
};

#endif
