#ifndef TESSEL_VERIFIER_COMPILER_CONSTANT_EVALUATOR_H
#define TESSEL_VERIFIER_COMPILER_CONSTANT_EVALUATOR_H

// What the static analyses need of the compiler: the values of expressions
// computed at compile time (by emitting them, running them without a state
// and cutting the program back). The Compiler implements it.

#include <cstdint>
#include <vector>

#include "model/expression.h"

class ConstantEvaluator {
  public:
    // The value of `expression`; run-time errors raise
    // CannotEvaluateExpression with their position.
    virtual int32_t evaluateConstant(const QAMO::expression_t& expression) = 0;
    // Inserts the words the expression produces before the first element of
    // `list`: its values (every cell of a compound value in layout order),
    // or with `asLocation` the address of the storage it denotes. Answers
    // whether it was storage.
    virtual bool evaluateToList(const QAMO::expression_t& expression, std::vector<int32_t>& list,
                                bool asLocation) = 0;

  protected:
    ~ConstantEvaluator() = default;
};

#endif
