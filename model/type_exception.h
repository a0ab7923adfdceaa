#pragma once

#include <stdexcept>
#include <string>

#include <boost/format.hpp>

namespace QAMO {

/// The model library's error for faults found while a model is being built
/// (duplicate definitions, builder and scanner errors).  The parser and the XML
/// reader catch it and record its text as an error of the model.
class TypeException : public std::runtime_error {
  public:
    /// The message is kept verbatim, even when it contains '%'.
    explicit TypeException(const std::string& message) : std::runtime_error(message) {}
    explicit TypeException(const char* message) : std::runtime_error(message) {}

    /// A message with positional placeholders ("%1%") whose arguments are bound.
    explicit TypeException(const boost::format& message) : std::runtime_error(message.str()) {}
};

}  // namespace QAMO
