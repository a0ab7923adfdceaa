#ifndef TESSEL_VERIFIER_MODEL_BOUND_VALUE_CHECK_H
#define TESSEL_VERIFIER_MODEL_BOUND_VALUE_CHECK_H

// The self-check of the stored-value analysis, in builds with
// TESSEL_CHECK_BOUND_VALUES (the sanitizer and debug builds): every clock
// bound a search evaluates must be one of the values the analysis gave it.
// A value outside them is a value the analysis missed, which can make the
// extrapolation constants too small and a verdict wrong, so the process
// stops at once, naming the bound's place in the model text. Every test
// that searches thereby tests the analysis. In other builds the check is
// compiled out.
//
// A state a client sends may hold values no search reaches; while a
// ClientStates is held, nothing is checked.

#include <cstdint>

#include "model/position.h"
#include "verifier/model/value_set.h"

namespace bound_values {

#ifdef TESSEL_CHECK_BOUND_VALUES

// Stops the process unless `value` (with `negated`, its negation in
// wrapping arithmetic) is among `values`.
void check(int32_t value, const ValueSet& values, bool negated, QAMO::position_t position);

class ClientStates {
  public:
    ClientStates();
    ~ClientStates();
    ClientStates(const ClientStates&) = delete;
    ClientStates& operator=(const ClientStates&) = delete;
};

#else

inline void check(int32_t, const ValueSet&, bool, QAMO::position_t) {}

class ClientStates {
  public:
    ClientStates() {}
    ClientStates(const ClientStates&) = delete;
    ClientStates& operator=(const ClientStates&) = delete;
};

#endif

}  // namespace bound_values

#endif
