#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Where a server's standard error goes: to the test's, or to a file the
// test reads back.
enum class ServerErrors { Shared, Captured };

// A running tessel-server with pipes on its standard input and output.
class ServerProcess {
  public:
    explicit ServerProcess(const char* path, ServerErrors errors = ServerErrors::Shared);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Writes to the server's input; a server that has already ended is no
    // error.
    void write(std::string_view bytes);
    void closeInput();

    // Reads until `count` bytes arrived or the output ended.
    std::string read(std::size_t count);
    std::string readAll();

    // Waits for the end of the process: its exit status, or 128 plus the
    // signal that ended it.
    int wait();

    // What the server wrote to its standard error so far, when captured.
    std::string errors();

    // The process (the server itself when the path is a script that execs it).
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::FILE* errors_ = nullptr;
};

struct ServerRun {
    std::string output;
    int status;
    std::string errors;  // when captured
};

// Runs the server on the whole input and collects everything it writes.
ServerRun runServer(const char* path, const std::string& input,
                    ServerErrors errors = ServerErrors::Shared);
