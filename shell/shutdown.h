// The single way out of the program.
#pragma once

[[noreturn]] void shutdown_program();

// Installs the shutdown handler for SIGSEGV, SIGILL, SIGFPE and SIGINT.
void install_signal_handlers();
