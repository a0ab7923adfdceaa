#ifndef TESSEL_VERIFIER_STORAGE_SYMBOLIC_STATE_REFERENCE_H
#define TESSEL_VERIFIER_STORAGE_SYMBOLIC_STATE_REFERENCE_H

// A handle on one stored state that a list handed out: read it into a state
// block, then give it back exactly once.

#include "base/object.h"

class SymbolicState;

class SymbolicStateReference : public base::Object {
  public:
    // Writes the referenced state into the block: locations, variables, meta
    // variables, zone, trace id and store flag.
    virtual void getState(SymbolicState* state) = 0;
    // Ends the use of the entry; with remove, the state leaves the passed
    // store first.
    virtual void release(bool remove) = 0;
};

#endif
