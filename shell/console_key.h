// One key from the terminal, for the waits that happen before the graphics window exists.
#pragma once

// With a terminal on standard input: one key, read unbuffered (raw mode, restored at once).
// Otherwise: one byte; end of input returns at once.
void wait_for_console_key();

// Puts the terminal back if a key wait left it raw (called on the way out).
void restore_console();
