#ifndef TESSEL_VERIFIER_MODEL_STATE_LIST_H
#define TESSEL_VERIFIER_MODEL_STATE_LIST_H

// A list of symbolic states that its owner holds; state formulas filter such
// lists in place, releasing the states they drop.

#include <vector>

class SymbolicState;

using StateList = std::vector<SymbolicState*>;

#endif
