#pragma once

#include <istream>
#include <ostream>

struct ServerState;

// Handler of "newXMLSystem2": reads a model document up to its "." line,
// parses, type-checks and compiles it, and answers its errors and warnings,
// or, when it is accepted, the names of its variables, clocks and
// processes. A document that cannot be read keeps the previous model.
void newXMLSystem2(ServerState& state, std::istream& in, std::ostream& out);
