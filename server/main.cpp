#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "dbm/dbm_pool.h"
#include "server/checker_environment.h"
#include "server/command_loop.h"
#include "server/server_state.h"

int main() {
    // Every query builds its search afresh and frees it at the end: a few
    // megabytes of tables that the next query takes again. Returned to the
    // system in between, each of their pages faults in anew, which costs a
    // short query more than its search. These are the largest values glibc
    // itself moves to as large blocks are freed; set from the start, what a
    // small query costs no longer depends on what came before it.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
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
