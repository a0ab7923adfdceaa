#include <cstdlib>
#include <ctime>
#include <iostream>

#include "server/checker_environment.h"
#include "server/command_loop.h"
#include "server/server_state.h"

int main() {
    // The environment is read once, before any command.
    checkerEnvironment();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ServerState state;
    return serveClient(state, std::cin, std::cout);
}
