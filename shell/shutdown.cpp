#include "shell/shutdown.h"

#include <allegro.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "machine/memory_map.h"
#include "shell/console_key.h"
#include "shell/rom_image.h"
#include "shell/shell_state.h"

int debugger_loop_finished;
volatile sig_atomic_t pending_interrupt;

namespace {

void release_library() {
    if (library_ready) {
        library_ready = 0;
        remove_keyboard();
        allegro_exit();
    }
}

// An interrupt only records itself: the key waits and the loop's passes see it and leave
// through shutdown_program, outside the handler, where releasing the library is safe.
void handle_interrupt(int) { pending_interrupt = 1; }

// A fault means the program itself has failed: give the screen and keyboard back if we can,
// then die of the same signal so the shell sees a crash, not a clean exit.
void handle_fault(int signal_number) {
    static volatile sig_atomic_t already_failing = 0;
    if (!already_failing) {
        already_failing = 1;
        release_library();
        restore_console();
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking read or sleep returns so the wait can check
    sigaction(signal_number, &action, nullptr);
}

// Once the screen is gone, say where a run ended that the memory map stopped.
void report_refused_access() {
    if (debugger_loop_finished && first_refused_access.recorded)
        std::printf("Stopped: unmapped access at %08X\n", first_refused_access.address);
}

} // namespace

void install_signal_handlers() {
    install(SIGSEGV, handle_fault);
    install(SIGILL, handle_fault);
    install(SIGFPE, handle_fault);
    install(SIGINT, handle_interrupt);
}

void check_pending_signal() {
    if (pending_interrupt) shutdown_program();
}

void shutdown_program() {
    release_library();
    restore_console();
    report_refused_access();
    close_rom_image();
    std::fflush(stdout);
    std::exit(0);
}
