// Register names for the screens and the disassembler.
#pragma once
#include <cstdint>

#include "disasm/sized_text.h"

// In the header, so that the disassembler builds its pieces from them at compile time.
// Register 0 reads "r0" and 30 "s8", the names the boot-code listings use.
inline constexpr const char* gpr_names[32] = {
    "r0", "at", "v0", "v1", "a0", "a1", "a2", "a3", // 0
    "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", // 8
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", // 16
    "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra", // 24
};

// The disassembler's short names: the undefined numbers keep their number, so an MTC0 to one
// of them still says which register it writes.
inline constexpr const char* cop0_short_names[32] = {
    "Index",    "Random", "EntryLo0", "EntryLo1", "Context",  "PageMask", "Wired",    "r7",     // 0
    "BadVAddr", "Count",  "EntryHi",  "Compare",  "Status",   "Cause",    "EPC",      "PRevID", // 8
    "Config",   "LLAddr", "WatchLo",  "WatchHi",  "XContext", "r21",      "r22",      "r23",    // 16
    "r24",      "r25",    "PErr",     "CacheErr", "TagLo",    "TagHi",    "ErrorEPC", "r31",    // 24
};

extern const char* const cop0_labels[32]; // "Index:    " ...: ten characters each, colon included
extern const char* const fpr_names[32];   // "f00" ... "f31"

// Constant texts; any number outside 0..31 gives the one shared "Unknown".
const char* gpr_name(uint32_t number);
const char* cop0_name(uint32_t number);

// The same texts with their lengths.
sized_text gpr_name_sized(uint32_t number);
sized_text cop0_name_sized(uint32_t number);
