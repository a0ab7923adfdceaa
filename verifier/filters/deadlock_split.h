#ifndef TESSEL_VERIFIER_FILTERS_DEADLOCK_SPLIT_H
#define TESSEL_VERIFIER_FILTERS_DEADLOCK_SPLIT_H

// What the deadlock formula and its negation share: splitting states by a
// diagram, and reaching the whole state behind a formula's argument.

#include "cdd/handle.h"
#include "verifier/model/public_state.h"
#include "verifier/model/state_list.h"
#include "verifier/model/symbolic_state.h"

namespace deadlock_split {

// Part of a state's zone, as a diagram.
using PartFunction = CDDHandle (*)(void* context, SymbolicState* state);

// Replaces each state of the list by one state per zone of its part, in
// extraction order, releasing the state. When part throws, the list holds
// the parts made so far and the states not yet split, all still owned.
void replaceByParts(StateList& list, PartFunction part, void* context);

// The symbolic state behind a formula's argument: the deadlocked part needs
// the whole state, not a recorder standing in for it (Bug otherwise).
SymbolicState* symbolic(PublicState& state);

}  // namespace deadlock_split

#endif
