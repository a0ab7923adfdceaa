#pragma once

#include <istream>
#include <ostream>

struct ServerState;

// Handler of "getInitialState": the initial state, delayed where time may
// pass and restricted by the invariants.
void getInitialState(ServerState& state, std::istream& in, std::ostream& out);

// Handler of "getTransitions": reads a state of the current model and
// answers, for each transition it enables, the part of the state it is taken
// from and the successor (record "0"), the transitions whose guards hold but
// that yield no successor ("2"), the deadlocked parts of the state ("1"), and
// "3" when an expression could not be evaluated.
void getTransitions(ServerState& state, std::istream& in, std::ostream& out);
