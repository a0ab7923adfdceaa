/*
 * Joins a fixed prefix and an ending chosen by use into one line, writes it to standard error and
 * ends the process, so callers need no error path after the call.
 */
#include "dbm/encoded_fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef TESSEL_VERSION
#error "TESSEL_VERSION must be defined by the build"
#endif

namespace dbm_detail {

void invalid_encoded_block(EncodedUse use) {
    static const char prefix[] = "TESSEL " TESSEL_VERSION " fatal error: invalid encoded DBM ";
    const char* what = use == EncodedUse::relation ? "to compute relation with\n"
                       : use == EncodedUse::read   ? "to read\n"
                                                   : "to compare with\n";
    // Assembled first so that the line reaches standard error in one write.
    char line[sizeof prefix + 32];
    // sizeof counts the terminating zero, which is not to be written. The longest ending has 25
    // characters and fits the 32 reserved in line; a longer one would need more room there.
    const size_t prefix_length = sizeof prefix - 1;
    const size_t what_length = std::strlen(what);
    std::memcpy(line, prefix, prefix_length);
    std::memcpy(line + prefix_length, what, what_length);
    std::fwrite(line, 1, prefix_length + what_length, stderr);
    std::fflush(stderr);
    std::exit(2);
}

}  // namespace dbm_detail
