#ifndef TESSEL_VERIFIER_MODEL_RUNTIME_ERROR_H
#define TESSEL_VERIFIER_MODEL_RUNTIME_ERROR_H

// A limit of the verifier that the model exceeds.

#include <stdexcept>
#include <string>

class RuntimeError : public std::runtime_error {
  public:
    explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
    explicit RuntimeError(const char* message) : std::runtime_error(message) {}
};

#endif
