#pragma once

#include <istream>
#include <ostream>

#include "server/command_table.h"

struct ServerState;

// Serves one client: writes the greeting, then reads one command per line and
// answers it until "quit", the end of the input, or an exception that is not
// the protocol's own. Returns the process's exit status: 0 after "quit" or at
// the end of the input, 1 after an unexpected exception.
int serveClient(ServerState& state, std::istream& in, std::ostream& out,
                CommandLookup lookup = lookupCommand);
