#ifndef TESSEL_VERIFIER_MODEL_CANNOT_EVALUATE_EXPRESSION_H
#define TESSEL_VERIFIER_MODEL_CANNOT_EVALUATE_EXPRESSION_H

// A compiled expression that cannot be evaluated on a state (a zero divisor,
// an index or a clock constant out of range), with the span of model text
// whose code failed. It is the only error that evaluation lets out.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/position.h"

class CannotEvaluateExpression : public std::runtime_error {
  public:
    CannotEvaluateExpression(const std::string& message, uint32_t start, uint32_t end)
        : std::runtime_error(message), position(start, end) {}
    CannotEvaluateExpression(const std::string& message, QAMO::position_t position)
        : std::runtime_error(message), position(position) {}

    QAMO::position_t getPosition() const { return position; }

  private:
    QAMO::position_t position;
};

#endif
