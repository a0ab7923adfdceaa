#include <cstdlib>
#include <ctime>
#include <iostream>

#include "dbm/dbm_pool.h"
#include "server/checker_environment.h"
#include "server/command_loop.h"
#include "server/server_state.h"

int main() {
    // The environment is read once, before any command.
    checkerEnvironment();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    DBMPool::initialise(true);
    int status = 0;
    {
        // The model and its checker hold zones: they go before the pools.
        ServerState state;
        status = serveClient(state, std::cin, std::cout);
    }
    DBMPool::initialise(false);
    return status;
}
