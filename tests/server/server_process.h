#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// A running tessel-server with pipes on its standard input and output; its
// standard error goes to the test's.
class ServerProcess {
  public:
    explicit ServerProcess(const char* path);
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

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

struct ServerRun {
    std::string output;
    int status;
};

// Runs the server on the whole input and collects everything it writes.
ServerRun runServer(const char* path, const std::string& input);
