/*
 * Each flag is a static, initialised on first call and returned by reference.
 */
#include "verifier/compiler/compile_modes.h"

#include <cstdlib>

bool& debugVM() {
    static bool flag = std::getenv("TESSEL_DEBUG_VM") != nullptr;
    return flag;
}

bool& compileOnly() {
    static bool flag = std::getenv("TESSEL_COMPILE_ONLY") != nullptr;
    return flag;
}
