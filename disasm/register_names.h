// Register names for the screens and the disassembler.
#pragma once
#include <cstdint>

extern const char* const gpr_names[32];   // "r0", "at", ... "ra": two characters each
extern const char* const cop0_labels[32]; // "Index:    " ...: ten characters each, colon included
extern const char* const fpr_names[32];   // "f00" ... "f31"

// Constant texts; any number outside 0..31 gives the one shared "Unknown".
const char* gpr_name(uint32_t number);
const char* cop0_name(uint32_t number);
