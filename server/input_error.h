#pragma once

#include <exception>
#include <string_view>

// An error in the client's model or query text. Like ProtocolError, the
// message lives inside the object and is cut at 255 characters.
class InputError : public std::exception {
  public:
    explicit InputError(std::string_view message);

    const char* what() const noexcept override { return message_; }

    static constexpr int kMessageCapacity = 256;

  private:
    char message_[kMessageCapacity];
};
