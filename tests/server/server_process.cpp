#include "tests/server/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// A server that writes nothing for this long is taken to spin and is
// killed, so the test fails instead of hanging. The heaviest single answer
// of the suites takes well under a minute in the sanitizer build on a
// machine loaded two to one; the limit leaves ten times that, because a
// slow machine is no verdict on the code.
constexpr auto kHangLimit = std::chrono::seconds(600);

void check(int result, const char* what) {
    if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

void makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
}

}  // namespace

ServerProcess::ServerProcess(const char* path, ServerErrors errors) {
    // Writing to a server that has ended must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    makePipe(in);
    makePipe(out);

    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "file actions");
    check(posix_spawn_file_actions_adddup2(&actions, in[0], 0), "dup2");
    check(posix_spawn_file_actions_adddup2(&actions, out[1], 1), "dup2");
    // A file, not a pipe: it never fills while the test waits for output.
    if (errors == ServerErrors::Captured) {
        errors_ = std::tmpfile();
        if (errors_ == nullptr) throw std::system_error(errno, std::generic_category(), "tmpfile");
        fcntl(fileno(errors_), F_SETFD, FD_CLOEXEC);
        check(posix_spawn_file_actions_adddup2(&actions, fileno(errors_), 2), "dup2");
    }
    posix_spawnattr_t attributes;
    check(posix_spawnattr_init(&attributes), "attributes");
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    check(posix_spawnattr_setsigdefault(&attributes, &defaults), "signals");
    check(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF), "flags");
    char* argv[] = {const_cast<char*>(path), nullptr};
    const int spawned = posix_spawn(&pid_, path, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        check(spawned, path);
    }
}

ServerProcess::~ServerProcess() {
    closeInput();
    if (output_ >= 0) close(output_);
    if (errors_ != nullptr) std::fclose(errors_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ServerProcess::write(std::string_view bytes) {
    while (!bytes.empty() && input_ >= 0) {
        const ssize_t written = ::write(input_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // the server has ended (EPIPE)
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ServerProcess::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

std::string ServerProcess::read(std::size_t count) {
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    // Every answer the server writes shows that it is still working.
    auto deadline = start + kHangLimit;
    char buffer[65536];
    while (text.size() < count) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        pollfd ready{output_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            kill(pid_, SIGKILL);
            const auto waited = std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::steady_clock::now() - start);
            throw std::runtime_error(
                "the server stopped answering: nothing written within the test's limit of " +
                std::to_string(kHangLimit.count()) + " s of silence (" +
                std::to_string(waited.count()) + " s after the read began, " +
                std::to_string(text.size()) + " bytes read)");
        }
        const std::size_t wanted = std::min(sizeof buffer, count - text.size());
        const ssize_t got = ::read(output_, buffer, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        deadline = std::chrono::steady_clock::now() + kHangLimit;
    }
    return text;
}

std::string ServerProcess::readAll() {
    return read(std::string::npos);
}

int ServerProcess::wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string ServerProcess::errors() {
    std::string text;
    if (errors_ == nullptr) return text;
    std::rewind(errors_);
    for (int c; (c = std::fgetc(errors_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

ServerRun runServer(const char* path, const std::string& input, ServerErrors errors) {
    ServerProcess server(path, errors);
    // The input may be larger than a pipe holds while the server answers.
    std::thread writer([&] {
        server.write(input);
        server.closeInput();
    });
    std::string output;
    try {
        output = server.readAll();
    } catch (...) {
        writer.join();
        throw;
    }
    writer.join();
    const int status = server.wait();
    return {output, status, server.errors()};
}
