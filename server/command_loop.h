#pragma once

#include <istream>
#include <ostream>

#include "server/command_table.h"

struct ServerState;

// Serves one client: writes the greeting, then reads one command per line and
// answers it until "quit", the end of the input, or an internal fault (a
// std::logic_error such as Bug). Every other exception of a request is
// answered with "error" and its message, and the loop goes on. Returns the
// process's exit status: 0 after "quit" or at the end of the input, 1 after
// an internal fault. Throws std::bad_alloc, before the greeting, only when
// there is no room for a command line.
int serveClient(ServerState& state, std::istream& in, std::ostream& out,
                CommandLookup lookup = lookupCommand);
