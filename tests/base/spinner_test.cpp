/*
 * Checks when the spinner draws and what it writes. A pseudo-terminal stands in for a user's
 * screen: the spinner writes to the slave side and the test reads the bytes back from the master.
 * TERM decides together with the kind of stream, so each test sets TERM, calls base_spinner_init
 * to have it read, and only then spins.
 */
#include "base/spinner.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/base/file_capture.h"

namespace {

// A pseudo-terminal whose slave side is an interactive FILE stream.
class Terminal {
  public:
    Terminal() {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // Any failure leaves stream null, which the tests assert on before they use the terminal.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        // The stream now owns the slave descriptor, so fclose in the destructor closes it as well.
        if (slave >= 0) stream = fdopen(slave, "w");
    }
    ~Terminal() {
        if (stream != nullptr) std::fclose(stream);
        if (master >= 0) close(master);
    }
    FILE* file() const { return stream; }

    // What reached the terminal so far.
    std::string drain() {
        std::string text;
        pollfd ready{master, POLLIN, 0};
        // Reading ends once nothing has arrived for 100 ms, so a test that expects silence waits
        // that long.
        while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN)) {
            char chunk[64];
            const ssize_t got = read(master, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, static_cast<size_t>(got));
        }
        return text;
    }

  private:
    int master = -1;
    FILE* stream = nullptr;
};

// Restores TERM and the spinner's reading of it.
class SpinnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* term = getenv("TERM");
        hadTerm = term != nullptr;
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        if (hadTerm) savedTerm = term;
    }
    void TearDown() override {
        if (hadTerm) {
            setenv("TERM", savedTerm.c_str(), 1);
        } else {
            unsetenv("TERM");
        }
        // Must follow the restoring of TERM, or later tests would run with this test's setting.
        base_spinner_init();
    }

    bool hadTerm = false;
    std::string savedTerm;
};

TEST_F(SpinnerTest, TurnsOnAnInteractiveTerminal) {
    setenv("TERM", "xterm", 1);
    base_spinner_init();
    Terminal terminal;
    ASSERT_NE(terminal.file(), nullptr);
    std::string frames;
    for (int i = 0; i < 5; ++i) base_spinner(terminal.file());
    frames = terminal.drain();
    // Five frames in cycle order, wherever the cycle happened to stand.
    ASSERT_EQ(frames.size(), 10u);
    const std::string cycle = "|/-\\|/-\\|";
    // The first match lies at 0 to 3, so start + 4 is at most 7 and stays inside the nine
    // characters.
    const size_t start = cycle.find(frames[0]);
    ASSERT_NE(start, std::string::npos);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[2 * i], cycle[start + i]);
        EXPECT_EQ(frames[2 * i + 1], '\b');
    }
}

TEST_F(SpinnerTest, SilentOnADumbTerminal) {
    setenv("TERM", "dumb", 1);
    base_spinner_init();
    Terminal terminal;
    ASSERT_NE(terminal.file(), nullptr);
    base_spinner(terminal.file());
    EXPECT_EQ(terminal.drain(), "");
}

TEST_F(SpinnerTest, SilentOnAFile) {
    // TERM is the same as in the interactive case, so the silence must come from the stream.
    setenv("TERM", "xterm", 1);
    base_spinner_init();
    EXPECT_EQ(base_test::writtenToFile([](FILE* f) { base_spinner(f); }), "");
}

}  // namespace
