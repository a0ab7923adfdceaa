#ifndef TESSEL_VERIFIER_MODEL_BUG_H
#define TESSEL_VERIFIER_MODEL_BUG_H

// An internal error of the verifier: a condition that no input, checked or
// not, should be able to cause. Nothing handles it on the way; the command
// loop answers it as an unexpected exception.

#include <stdexcept>
#include <string>

#include <boost/format.hpp>

class Bug : public std::logic_error {
  public:
    explicit Bug(const std::string& message) : std::logic_error(message) {}
    explicit Bug(const char* message) : std::logic_error(message) {}
    // A message with its "%1%"-style arguments already bound.
    explicit Bug(const boost::format& message) : std::logic_error(message.str()) {}
};

#endif
