#ifndef TESSEL_VERIFIER_COMPILER_UNDEFINED_RANGE_EXCEPTION_H
#define TESSEL_VERIFIER_COMPILER_UNDEFINED_RANGE_EXCEPTION_H

// No interval can be given for an expression's values: a form without a
// range rule, a type without bounds, a reference without a symbol. It is an
// error of the model at the expression, so whoever reports compile errors
// reports it; it never escapes as an unexpected exception.

#include "model/position.h"
#include "verifier/model/compile_error.h"

class UndefinedRangeException : public CompileError {
  public:
    explicit UndefinedRangeException(QAMO::position_t position)
        : CompileError("UndefinedRangeException", position) {}
};

#endif
