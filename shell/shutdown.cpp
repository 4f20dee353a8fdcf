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

namespace {
void handle_signal(int) { shutdown_program(); }

// Once the screen is gone, say where a run ended that the memory map stopped.
void report_refused_access() {
    if (debugger_loop_finished && first_refused_access.recorded)
        std::printf("Stopped: unmapped access at %08X\n", first_refused_access.address);
}
} // namespace

void install_signal_handlers() {
    std::signal(SIGSEGV, handle_signal);
    std::signal(SIGILL, handle_signal);
    std::signal(SIGFPE, handle_signal);
    std::signal(SIGINT, handle_signal);
}

void shutdown_program() {
    if (library_ready) {
        remove_keyboard();
        allegro_exit();
        library_ready = 0;
    }
    restore_console();
    report_refused_access();
    close_rom_image();
    std::fflush(stdout);
    std::exit(0);
}
