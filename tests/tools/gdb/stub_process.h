// mivora-gdb as a child process, for tests that talk to it over TCP: started with --port 0,
// its printed port read back, and every wait bounded.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

class stub_process {
  public:
    // Starts mivora-gdb --port 0 with the arguments and waits for its "listening on" line.
    explicit stub_process(const std::vector<std::string>& arguments);
    ~stub_process(); // kills a stub that is still running
    stub_process(const stub_process&) = delete;
    stub_process& operator=(const stub_process&) = delete;

    unsigned port() const { return port_; } // 0 when the line never came
    const std::string& first_line() const { return first_line_; }

    // The exit status once the stub has ended, or -1 if it is still running after the timeout
    // (it is then killed). Standard error is collected on the way.
    int wait_for_exit(int timeout_ms = 10000);
    const std::string& error_output() const { return err_; }

  private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    unsigned port_ = 0;
    std::string first_line_;
    std::string err_;
};

// A TCP connection to the stub on the loopback address, or -1.
int connect_to_stub(unsigned port);

// Reads from fd until the text contains ending or the time is up; returns what came.
std::string read_until(int fd, const std::string& ending, int timeout_ms = 10000);

void send_text(int fd, const std::string& text);
