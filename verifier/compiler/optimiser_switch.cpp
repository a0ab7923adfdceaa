#include "verifier/compiler/optimiser_switch.h"

#include <cstdlib>

bool& disableOptimiser() {
    static bool disabled = std::getenv("TESSEL_DISABLE_OPTIMISER") != nullptr;
    return disabled;
}

namespace {

// Reads the environment before the main program starts, as every other
// start-up switch of the server is read; the function-local flag keeps this
// free of initialisation-order dependences.
[[maybe_unused]] const bool readAtStartUp = disableOptimiser();

}  // namespace
