#include "debugger_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

debugger_process::debugger_process(const x_server& server, const std::vector<std::string>& argv,
                                   const std::vector<std::string>& prefix, int input_fd)
    : out_path_(x_session_detail::temp_path()), err_path_(x_session_detail::temp_path()) {
    // Everything the child needs is made here: after fork it only opens, duplicates and execs.
    std::vector<std::string> command = prefix;
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& arg : command)
        args.push_back(arg.data());
    args.push_back(nullptr);
    std::string display = "DISPLAY=" + server.display();
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0) environment.push_back(*entry);
    environment.push_back(display.data());
    environment.push_back(nullptr);
    struct rlimit no_core = {0, 0};

    pid_ = fork();
    if (pid_ == 0) {
        // A fault test ends the program by its signal; no core file for it.
        setrlimit(RLIMIT_CORE, &no_core);
        int in_fd = input_fd >= 0 ? input_fd : open("/dev/null", O_RDONLY);
        int out_fd = open(out_path_.c_str(), O_WRONLY | O_TRUNC);
        int err_fd = open(err_path_.c_str(), O_WRONLY | O_TRUNC);
        dup2(in_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execve(args[0], args.data(), environment.data());
        _exit(127);
    }
}

debugger_process::~debugger_process() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(out_path_.c_str());
    std::remove(err_path_.c_str());
}

bool debugger_process::running() {
    if (pid_ <= 0 || finished_) return false;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        finished_ = true;
        if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end_signal_ = WTERMSIG(status);
    }
    return !finished_;
}

bool debugger_process::wait_for_exit(long milliseconds) {
    for (long waited = 0; running() && waited < milliseconds; waited += 20)
        x_session_detail::pause_milliseconds(20);
    return !running();
}

void debugger_process::send_signal(int signal_number) const {
    if (pid_ > 0 && !finished_) kill(pid_, signal_number);
}

std::string debugger_process::out() const {
    return x_session_detail::read_file(out_path_);
}

std::string debugger_process::err() const {
    return x_session_detail::read_file(err_path_);
}

std::string wait_for_screen(const x_server& server, const std::vector<screen_text>& texts,
                            long milliseconds) {
    std::string problem = "no screenshot";
    for (long waited = 0; waited <= milliseconds; waited += 100) {
        screenshot shot;
        if (shot.take(server)) {
            problem.clear();
            for (const screen_text& t : texts) {
                bool matches = screenshot_text_mismatch(shot, t.text, t.x, t.y, t.colour).empty();
                if (matches != t.shown) {
                    problem = "\"" + t.text + "\" is " + (t.shown ? "not shown" : "still shown");
                    break;
                }
            }
            if (problem.empty()) return problem;
        }
        x_session_detail::pause_milliseconds(100);
    }
    return problem;
}

// A held ESC repeats faster than the loop waits for keys, so a repeat is already waiting when
// a pass polls: bursts of four stand in for that, one answering the prompt, one at the poll.
bool escape_until_exit(const x_server& server, debugger_process& program, long milliseconds) {
    for (long waited = 0; program.running() && waited < milliseconds; waited += 200) {
        x_session_detail::run_shell(server.display(),
                                    "xdotool key --delay 0 Escape Escape Escape Escape >/dev/null 2>&1");
        program.wait_for_exit(200);
    }
    return !program.running();
}
