#include "shell/shutdown.h"

#include <allegro.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "machine/memory_map.h"
#include "shell/console_key.h"
#include "shell/rom_image.h"
#include "shell/shell_state.h"

namespace {
void handle_signal(int) { shutdown_program(); }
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
    close_rom_image();
    std::fflush(stdout);
    std::exit(0);
}
