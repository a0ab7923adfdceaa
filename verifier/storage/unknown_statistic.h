#ifndef TESSEL_VERIFIER_STORAGE_UNKNOWN_STATISTIC_H
#define TESSEL_VERIFIER_STORAGE_UNKNOWN_STATISTIC_H

#include "verifier/model/bug.h"

// What a list answers for a statistic it never registered.
[[noreturn]] inline void throwUnknownStatistic() {
    throw Bug("Unknown statistics ID");
}

#endif
