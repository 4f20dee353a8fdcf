// The single way out of the program.
#pragma once

[[noreturn]] void shutdown_program();

// Installs the shutdown handler for SIGSEGV, SIGILL, SIGFPE and SIGINT.
void install_signal_handlers();

// Set when debugger_loop has returned, so the way out can tell how the run ended.
extern int debugger_loop_finished;
