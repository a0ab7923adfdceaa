#ifndef TESSEL_VERIFIER_FILTERS_WITNESS_PAIR_H
#define TESSEL_VERIFIER_FILTERS_WITNESS_PAIR_H

// What the liveness and leads-to searches report: two trace identifiers,
// the state where a loop closes and the successor that closes it, or one
// identifier twice for a deadlocked or time-divergent state.

#include <cstdint>
#include <utility>

using WitnessPair = std::pair<int32_t, int32_t>;

#endif
