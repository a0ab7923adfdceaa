#ifndef TESSEL_VERIFIER_STORAGE_PASSED_LIST_H
#define TESSEL_VERIFIER_STORAGE_PASSED_LIST_H

// A filter that drops every successor already recorded as passed and lets
// the others through (their states go on with the item). Unlike a
// passed/waiting list it records nothing by itself: states are recorded only
// by add.

#include "pipeline/abstract_filter.h"
#include "verifier/storage/successor_pair.h"

class PassedList : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    // Forgets every recorded state.
    virtual void clear() = 0;
    // Records a state as passed; the state stays with the caller.
    virtual void add(SymbolicState* state) = 0;
};

#endif
