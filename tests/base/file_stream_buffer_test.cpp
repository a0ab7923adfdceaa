/*
 * Tests a stream buffer that writes through to a C FILE: text order when stream and direct writes
 * are mixed, the overflow contract at end of file, and what destruction does to the FILE. The FILE
 * stays owned by the test or its helper, which closes it.
 */
#include "base/file_stream_buffer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>

#include "tests/base/file_capture.h"

namespace {

// Exposes overflow, which streams call only for real characters.
class OpenBuffer : public io::FileStreamBuffer {
  public:
    using io::FileStreamBuffer::FileStreamBuffer;
    using io::FileStreamBuffer::overflow;
};

TEST(FileStreamBuffer, StreamTextReachesTheFileInOrderWithDirectWrites) {
    const std::string text = base_test::writtenToFile([](FILE* file) {
        std::fputs("a", file);
        {
            io::FileStreamBuffer buffer(file);
            std::ostream out(&buffer);
            // The last character has its high bit set, so a byte above 127 must pass through
            // unchanged.
            out << "b" << 12 << '\xe9';
            // Lands between the two stream writes only if the buffer holds no text back.
            std::fputs("c", file);
            out << "d";
        }
        std::fputs("e", file);
    });
    EXPECT_EQ(text,
              "ab12\xe9"
              "cde");
}

TEST(FileStreamBuffer, EndOfFileWritesNothingAndSucceeds) {
    using traits = std::char_traits<char>;
    const std::string text = base_test::writtenToFile([](FILE* file) {
        OpenBuffer buffer(file);
        // Returning eof would signal failure, so success needs some other value.
        EXPECT_FALSE(traits::eq_int_type(buffer.overflow(traits::eof()), traits::eof()));
        EXPECT_EQ(buffer.overflow(traits::to_int_type('x')), 'x');
    });
    EXPECT_EQ(text, "x");
}

TEST(FileStreamBuffer, DestructionFlushesButDoesNotClose) {
    std::FILE* file = std::tmpfile();  // fully buffered
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    {
        io::FileStreamBuffer buffer(file);
        std::ostream out(&buffer);
        out << "kept";
        // Still in the FILE's buffer, not yet in the file.
        EXPECT_EQ(pread(fileno(file), text, sizeof text, 0), 0);
    }
    // pread bypasses the FILE's own buffer, so these four bytes show that destruction flushed it.
    EXPECT_EQ(pread(fileno(file), text, sizeof text, 0), 4);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(std::fputs("!", file), 1);  // still open
    std::fclose(file);
}

}  // namespace
