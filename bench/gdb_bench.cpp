// Continue speed of mivora-gdb against mivora-trace --quiet, both run as users run them on one
// image: a counted loop of eight words (ALU work, a load and a store on sp_dmem, a BNE with its
// delay slot), then a BREAK, where gdb's continue stops, and a SYSCALL, where the boot model's
// tracer run ends (the console's tracer stops at the BREAK, as it is told to). The continue
// should reach at least 80% of the tracer's speed. The console model runs it with no breakpoint
// and with one set that the loop never meets.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/demo_rom/mips_encoder.h"

namespace {

using namespace mips;

constexpr uint32_t loop_rounds = 0x00200000;                  // lui t5 below
constexpr int64_t loop_passes = 8 * int64_t{loop_rounds} + 3; // the set-up, the loop and the BREAK

constexpr uint32_t boot_code[] = {
    lui(t5, loop_rounds >> 16),                         // A4000040
    lui(a0, 0xA400),                                    // A4000044
    addiu(t0, t0, 1),                                   // A4000048: loop
    addu(t1, t1, t0),                                   // A400004C
    xor_(t2, t2, t1),                                   // A4000050
    sll(t3, t2, 3),                                     // A4000054
    lw(t4, 0x200, a0),                                  // A4000058
    sw(t3, 0x204, a0),                                  // A400005C
    bne(t0, t5, branch_offset(0xA4000060, 0xA4000048)), // A4000060
    or_(t6, t6, t4),                                    // A4000064: the delay slot
    break_(),                                           // A4000068
    syscall(),                                          // A400006C
};

const std::string& image_path() {
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/mivora-gdb-bench-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return path;
        uint8_t image[4096] = {0x80, 0x37, 0x12, 0x40};
        for (size_t n = 0; n < sizeof boot_code / sizeof boot_code[0]; ++n)
            for (size_t k = 0; k < 4; ++k)
                image[0x40 + 4 * n + k] = uint8_t(boot_code[n] >> (24 - 8 * k));
        bool written = write(fd, image, sizeof image) == static_cast<ssize_t>(sizeof image);
        close(fd);
        if (written) path = name;
        std::atexit([] { unlink(path.c_str()); });
    }
    return path;
}

// Starts a program with its standard output on a pipe (or discarded); returns its pid.
pid_t start(const char* program, const char* const* args, int* out) {
    int pipe_fds[2];
    if (out && pipe(pipe_fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int sink = out ? pipe_fds[1] : open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        execv(program, const_cast<char* const*>(args));
        _exit(127);
    }
    if (out) {
        close(pipe_fds[1]);
        *out = pipe_fds[0];
    }
    return pid;
}

// Reads until the text holds ending; false on end of file or after ten seconds of silence.
bool read_until(int fd, std::string& text, const std::string& ending) {
    while (text.find(ending) == std::string::npos) {
        pollfd ready = {fd, POLLIN, 0};
        char bytes[512];
        if (poll(&ready, 1, 10000) <= 0) return false;
        ssize_t got = read(fd, bytes, sizeof bytes);
        if (got <= 0) return false;
        text.append(bytes, static_cast<size_t>(got));
    }
    return true;
}

int connect_loopback(unsigned port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where = {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Which model a figure runs, and whether gdb sets a breakpoint first.
struct bench_setting {
    bool console;
    bool breakpoint;
};

// The packet with its checksum.
std::string packet(const std::string& text) {
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    char tail[4];
    std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    return "$" + text + tail;
}

// One continue from reset to the BREAK, timed from the packet to its stop reply.
double time_one_continue(benchmark::State& state, bench_setting setting) {
    const char* boot_args[] = {MIVORA_GDB_BINARY, "--port", "0", image_path().c_str(), nullptr};
    const char* console_args[] = {MIVORA_GDB_BINARY,    "--machine", "console", "--port", "0",
                                  image_path().c_str(), nullptr};
    const char* const* args = setting.console ? console_args : boot_args;
    int out = -1;
    pid_t stub = start(MIVORA_GDB_BINARY, args, &out);
    std::string line;
    double seconds = -1;
    if (stub > 0 && read_until(out, line, "\n")) {
        int client = connect_loopback(static_cast<unsigned>(std::atoi(line.c_str() + line.rfind(':') + 1)));
        std::string reply;
        if (client >= 0 && setting.breakpoint) {
            // An address the loop never fetches.
            const std::string set = packet("Z0,80000000,4");
            if (send(client, set.data(), set.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(set.size()) ||
                !read_until(client, reply, "#") || reply.find("$OK") == std::string::npos)
                state.SkipWithError(("the breakpoint was refused: " + reply).c_str());
            reply.clear();
        }
        // The acknowledgement of the breakpoint's reply goes with the continue: sent on its own,
        // the continue would wait for the acknowledgement's ACK (Nagle), tens of milliseconds.
        const std::string resume = std::string(setting.breakpoint ? "+" : "") + "$c#63";
        auto begin = std::chrono::steady_clock::now();
        if (client >= 0 &&
            send(client, resume.data(), resume.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(resume.size()) &&
            read_until(client, reply, "#")) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (reply.find("$T05") == std::string::npos)
                state.SkipWithError(("stopped with " + reply).c_str());
        }
        if (client >= 0) {
            send(client, "+$k#6b", 6, MSG_NOSIGNAL);
            close(client);
        }
    }
    if (out >= 0) close(out);
    if (stub > 0) waitpid(stub, nullptr, 0);
    return seconds;
}

#ifdef MIVORA_TRACE_BINARY
// The whole run, start-up included: a few milliseconds against the loop's tenths of a second.
// Returns -1 when the tracer failed.
double time_one_trace(bool console) {
    // A step limit above the loop's length, so that the tracer too runs it to the end.
    const char* boot_args[] = {MIVORA_TRACE_BINARY,  "--quiet", "--steps", "100000000",
                               image_path().c_str(), nullptr};
    const char* console_args[] = {MIVORA_TRACE_BINARY, "--machine",          "console",
                                  "--quiet",           "--stop-at-break",    "--steps",
                                  "100000000",         image_path().c_str(), nullptr};
    const char* const* args = console ? console_args : boot_args;
    auto begin = std::chrono::steady_clock::now();
    pid_t trace = start(MIVORA_TRACE_BINARY, args, nullptr);
    int status = 0;
    if (trace < 0 || waitpid(trace, &status, 0) != trace || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}
#endif

// The tracer's passes: the boot model's run goes on to the SYSCALL.
constexpr int64_t passes_traced(bool console) {
    return console ? loop_passes : loop_passes + 1;
}

// With the tracer built, every continue is paired with a tracer run just before it, so that the
// speed ratio (the counter vs_trace, 1.0 = as fast) holds even while the machine's load drifts.
void gdb_continue(benchmark::State& state, bench_setting setting) {
    signal(SIGPIPE, SIG_IGN);
    if (image_path().empty()) return state.SkipWithError("cannot write the image");
    double continue_total = 0, trace_total = 0;
    for (auto _ : state) {
#ifdef MIVORA_TRACE_BINARY
        double trace_seconds = time_one_trace(setting.console);
        if (trace_seconds < 0) return state.SkipWithError("mivora-trace failed");
        trace_total += trace_seconds;
#endif
        double seconds = time_one_continue(state, setting);
        if (seconds < 0) return state.SkipWithError("the stub did not answer");
        continue_total += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * loop_passes);
    if (trace_total > 0)
        state.counters["vs_trace"] =
            (trace_total / passes_traced(setting.console)) / (continue_total / loop_passes);
    state.SetLabel("items = passes");
}
BENCHMARK_CAPTURE(gdb_continue, boot, bench_setting{false, false})
    ->Name("gdb/continue")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(gdb_continue, console, bench_setting{true, false})
    ->Name("gdb/console_continue")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(gdb_continue, console_with_a_breakpoint, bench_setting{true, true})
    ->Name("gdb/console_continue_with_a_breakpoint")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

#ifdef MIVORA_TRACE_BINARY
void trace_quiet(benchmark::State& state) {
    if (image_path().empty()) return state.SkipWithError("cannot write the image");
    for (auto _ : state) {
        double seconds = time_one_trace(false);
        if (seconds < 0) return state.SkipWithError("mivora-trace failed");
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * (loop_passes + 1));
    state.SetLabel("items = passes");
}
BENCHMARK(trace_quiet)
    ->Name("gdb/trace_quiet_reference")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
#endif

} // namespace
