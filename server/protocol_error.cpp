#include "server/protocol_error.h"

#include <cstdarg>
#include <cstdio>

ProtocolError::ProtocolError(const char* format, ...) {
    message_[0] = '\0';
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the text to fit and always terminates it.
    std::vsnprintf(message_, sizeof message_, format, arguments);
    va_end(arguments);
}
