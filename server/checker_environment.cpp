/*
 * Builds one shared record of switches from the environment, where even a value of "0" counts as
 * set.
 */
#include "server/checker_environment.h"

#include <cstdlib>

namespace {

bool present(const char* name) {
    return std::getenv(name) != nullptr;
}

}  // namespace

const CheckerEnvironment& checkerEnvironment() {
    // The initialisers must keep the order of the struct's fields.
    static const CheckerEnvironment environment{
        present("TESSEL_SHOW_GBC"),
        present("TESSEL_DISABLE_SWEEPLINE"),
        present("TESSEL_DISABLE_SYMMETRY"),
    };
    return environment;
}
