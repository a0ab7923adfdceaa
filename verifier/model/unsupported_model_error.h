#ifndef TESSEL_VERIFIER_MODEL_UNSUPPORTED_MODEL_ERROR_H
#define TESSEL_VERIFIER_MODEL_UNSUPPORTED_MODEL_ERROR_H

// A model that compiles as written but asks for something the verifier
// cannot explore: refused at the text concerned like any compile error,
// though nothing is wrong with the model as such, so an earlier model the
// client loaded is kept.

#include "verifier/model/compile_error.h"

class UnsupportedModelError : public CompileError {
  public:
    using CompileError::CompileError;
};

#endif
