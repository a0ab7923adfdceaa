#pragma once

#include <exception>

// A request that breaks the protocol or names a bad value. The message lives
// inside the object, so throwing and copying never allocate; it is cut at 255
// characters.
class ProtocolError : public std::exception {
  public:
    // Formats the message printf-style. The format is always one of ours;
    // client text only ever comes in as an argument.
    explicit ProtocolError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* what() const noexcept override { return message_; }

    static constexpr int kMessageCapacity = 256;

  private:
    char message_[kMessageCapacity];
};
