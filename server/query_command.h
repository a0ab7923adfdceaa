#pragma once

#include <istream>
#include <ostream>

struct ServerState;

// Handler of "modelCheck": reads one query up to its "." line, checks it on
// the current model and answers its verdict letter with the diagnostic trace,
// or the no-trace line "-1 0 ".
void modelCheck(ServerState& state, std::istream& in, std::ostream& out);
