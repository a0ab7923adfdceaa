/*
 * Formats the printf-style arguments into the fixed buffer each exception holds, where vsnprintf
 * cuts text that is too long and still null-terminates it.
 */
#include "server/system_exception.h"

#include <cstdarg>
#include <cstdio>

SystemException::SystemException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message_, sizeof message_, format, arguments);
    va_end(arguments);
}

InvalidOptionsException::InvalidOptionsException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message_, sizeof message_, format, arguments);
    va_end(arguments);
}
