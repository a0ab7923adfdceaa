/*
 * No put area is set, so each character reaches overflow, where fputc's EOF reports failure.
 */
#include "base/file_stream_buffer.h"

namespace io {

FileStreamBuffer::~FileStreamBuffer() {
    std::fflush(file);
}

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(traits_type::to_char_type(c), file);
}

}  // namespace io
