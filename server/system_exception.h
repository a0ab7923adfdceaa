#pragma once

#include <exception>

// An unsupported combination of model and options. Like ProtocolError the
// message lives inside the object and is cut at 255 characters.
class SystemException : public std::exception {
  public:
    // Formats the message printf-style; the format is always one of ours.
    explicit SystemException(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* what() const noexcept override { return message_; }

    static constexpr int kMessageCapacity = 256;

  private:
    char message_[kMessageCapacity];
};

// The same form for options that cannot be used together; nothing throws it.
class InvalidOptionsException : public std::exception {
  public:
    explicit InvalidOptionsException(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* what() const noexcept override { return message_; }

    static constexpr int kMessageCapacity = 256;

  private:
    char message_[kMessageCapacity];
};
