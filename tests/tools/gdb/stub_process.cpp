#include "tests/tools/gdb/stub_process.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

int milliseconds_left(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Appends what fd has within timeout_ms; false at end of file or when nothing came.
bool read_some(int fd, std::string& into, int timeout_ms) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    char bytes[4096];
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got <= 0) return false;
    into.append(bytes, static_cast<size_t>(got));
    return true;
}

} // namespace

stub_process::stub_process(const std::vector<std::string>& arguments) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0) return;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return;
    }
    std::vector<std::string> argv = {MIVORA_GDB, "--port", "0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    signal(SIGPIPE, SIG_IGN);

    std::string out = read_until(out_fd_, "\n", 10000);
    first_line_ = out.substr(0, out.find('\n'));
    const std::string prefix = "listening on 127.0.0.1:";
    size_t at = first_line_.find(':');
    if (first_line_.rfind("listening on ", 0) == 0 && at != std::string::npos)
        port_ = static_cast<unsigned>(std::stoul(first_line_.substr(at + 1)));
}

int stub_process::wait_for_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            while (read_some(err_fd_, err_, 0)) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        int left = milliseconds_left(deadline);
        if (left == 0) break;
        // Draining standard error doubles as the pause between checks.
        read_some(err_fd_, err_, left < 20 ? left : 20);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

stub_process::~stub_process() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

int connect_to_stub(unsigned port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string read_until(int fd, const std::string& ending, int timeout_ms) {
    std::string text;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (text.find(ending) == std::string::npos) {
        int left = milliseconds_left(deadline);
        if (left == 0 || !read_some(fd, text, left)) break;
    }
    return text;
}

void send_text(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}
