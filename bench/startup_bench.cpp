// Start-up time to the first prompt, less the 3-second pause that shows the entry address: the
// probe (the real start-up with q scripted as its first key) is launched, reaches the prompt,
// quits and is waited for. What remains is loading the libraries, opening the display, the
// loading screens, the image and boot-code copy, the first pass and the shutdown.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double entry_address_pause_seconds = 3.0;

// Seconds from launch to exit, or a negative value when the probe could not run.
double run_probe_once() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* arguments[] = {const_cast<char*>(MIVORA_STARTUP_PROBE), const_cast<char*>(MIVORA_DEMO_ROM),
                         nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void startup_to_first_prompt(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run it through scripts/bench)");
        return;
    }
    for (auto _ : state) {
        double seconds = run_probe_once();
        // Without a display or an image the program ends at once, without the pause.
        if (seconds < entry_address_pause_seconds) {
            state.SkipWithError("the probe did not reach the prompt");
            return;
        }
        state.SetIterationTime(seconds - entry_address_pause_seconds);
    }
}

BENCHMARK(startup_to_first_prompt)
    ->Name("startup/first_prompt_less_pause")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
