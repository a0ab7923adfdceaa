#pragma once

#include <exception>
#include <string>

namespace QAMO {

/// Thrown by a builder operation that the builder at hand does not implement.  Nothing
/// in the front end catches it: a reader that needs an operation must be given a
/// builder that has it.
class NotSupportedException : public std::exception {
  public:
    explicit NotSupportedException(std::string message) : message(std::move(message)) {}

    const char* what() const noexcept override { return message.c_str(); }

  private:
    std::string message;
};

}  // namespace QAMO
