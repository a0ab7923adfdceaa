#ifndef TESSEL_VERIFIER_FILTERS_SUCCESSOR_TO_SYMBOLIC_STATE_FILTER_H
#define TESSEL_VERIFIER_FILTERS_SUCCESSOR_TO_SYMBOLIC_STATE_FILTER_H

// Drops the edge array of a (state, edges) pair and passes the bare state
// on, where a stage on states follows a stage on pairs.

#include "pipeline/abstract_filter.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/successor_pair.h"

class SuccessorToSymbolicStateFilter
    : public pipeline::AbstractFilter<SuccessorPair, SymbolicState> {
  public:
    bool put(SuccessorPair* item) override { return next->put(item->first); }
};

#endif
