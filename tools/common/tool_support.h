// What the companions share: numbers on their command lines, the usage error, and the machine
// brought up from an image as the debugger's start-up does it, without a screen.
#pragma once
#include <cstdint>

// "0x" or "0X" at the start.
bool has_hex_prefix(const char* text);

// Digits in base 10 or 16 up to limit, and nothing else: no sign, no blank, no empty text.
bool parse_digits(const char* digits, unsigned base, uint64_t limit, uint64_t* value);

// Hex with an optional 0x.
bool parse_hex(const char* text, uint64_t limit, uint64_t* value);

// Decimal, or hex after 0x.
bool parse_number(const char* text, uint64_t limit, uint64_t* value);

// --help prints the usage on stdout, --version "<tool> <version>"; returns the exit status 0 for
// either, -1 for any other argument.
int answer_help_or_version(const char* argument, const char* tool, const char* usage);

// "<tool>: <message>[: <argument>]", then the usage, on stderr; returns the exit status 2.
int usage_error(const char* tool, const char* usage, const char* message, const char* argument);

// Opens the image as the debugger does. Returns 0, or 1 after printing the loader's text on
// stderr (the image is closed again).
int open_image(const char* file_name);

// Opens the image, resets the CPU, copies the boot code and allows the run. Returns 0, or 1
// after printing the loader's text on stderr (the image is closed again).
int load_machine(const char* file_name);
