#ifndef TESSEL_VERIFIER_MODEL_COMPILE_ERROR_H
#define TESSEL_VERIFIER_MODEL_COMPILE_ERROR_H

// An error of the model found while compiling it, with the span of model
// text it concerns.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "model/position.h"

class CompileError : public std::runtime_error {
  public:
    CompileError(const std::string& message, uint32_t start, uint32_t end)
        : std::runtime_error(message), position(start, end) {}
    CompileError(const std::string& message, QAMO::position_t position)
        : std::runtime_error(message), position(position) {}

    QAMO::position_t getPosition() const { return position; }

  private:
    QAMO::position_t position;
};

#endif
