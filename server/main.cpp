#include <cstdlib>
#include <ctime>
#include <iostream>

#include "server/command_loop.h"
#include "server/server_state.h"

int main() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ServerState state;
    return serveClient(state, std::cin, std::cout);
}
