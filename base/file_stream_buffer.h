#ifndef TESSEL_BASE_FILE_STREAM_BUFFER_H
#define TESSEL_BASE_FILE_STREAM_BUFFER_H

// Lets a printer written for output streams write to a standard FILE stream.

#include <cstdio>
#include <streambuf>

namespace io {

// Unbuffered: every character goes straight to the FILE stream, so output
// through this buffer and direct output to the FILE stream stay in order.
class FileStreamBuffer : public std::streambuf {
  public:
    // The FILE stream is not owned and never closed.
    explicit FileStreamBuffer(FILE* file) : file(file) {}
    FileStreamBuffer(const FileStreamBuffer&) = delete;
    FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;
    // Flushes the FILE stream.
    ~FileStreamBuffer() override;

  protected:
    // Writes c; end-of-file writes nothing and reports success.
    int_type overflow(int_type c) override;

  private:
    FILE* file;
};

}  // namespace io

#endif
