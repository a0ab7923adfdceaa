#ifndef TESSEL_VERIFIER_STORAGE_SUCCESSOR_PAIR_H
#define TESSEL_VERIFIER_STORAGE_SUCCESSOR_PAIR_H

// The item of the successor pipelines: a state with the transition that
// produced it. The state travels with the item: whoever drops the item
// releases the state.

#include <utility>

#include "verifier/model/const_edge_array.h"

class SymbolicState;

using SuccessorPair = std::pair<SymbolicState*, ConstEdgeArray>;

#endif
