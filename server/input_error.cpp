/*
 * Fills the exception's inline buffer with a terminated copy of the text.
 */
#include "server/input_error.h"

#include <algorithm>
#include <cstring>

InputError::InputError(std::string_view message) {
    // One byte is kept for the terminator: 300 characters keep 255.
    const std::size_t length = std::min<std::size_t>(message.size(), kMessageCapacity - 1);
    std::memcpy(message_, message.data(), length);
    message_[length] = '\0';
}
