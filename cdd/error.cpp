/*
 * Prints the code and returns it, so callers can return the call.
 */
#include "cdd/error.h"

#include <cstdio>

int cdd_report_error(int code) {
    std::fprintf(stderr, "CDD Error: %d\n", code);
    return code;
}
