#ifndef TESSEL_VERIFIER_MODEL_INITIAL_STATE_UNDEFINED_EXCEPTION_H
#define TESSEL_VERIFIER_MODEL_INITIAL_STATE_UNDEFINED_EXCEPTION_H

// The initial state of a model violates the invariants of its initial
// locations, so the model has no state to start from.

#include <stdexcept>

class InitialStateUndefinedException : public std::runtime_error {
  public:
    InitialStateUndefinedException() : std::runtime_error("The initial state is undefined") {}
};

#endif
