// Writes the session that server_bench's ServerProcessSearch feeds the built
// server for the sorting belt (four parcels on a belt of the given number of
// cells, default 9): scripts/interpreter-cost runs a server on it under an
// instruction counter.

#include <cstdlib>
#include <iostream>

#include "bench/classic_models.h"

int main(int argc, char** argv) {
    const int cells = argc > 1 ? std::atoi(argv[1]) : 9;
    if (cells < 1) {
        std::cerr << "usage: belt_session [cells]\n";
        return 2;
    }
    std::cout << "newXMLSystem2\n"
              << classic_models::sortingBelt(cells, 4) << ".\nmodelCheck\nA[] not deadlock\n.\nquit\n";
    return 0;
}
