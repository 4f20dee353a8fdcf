#include "disasm/register_names.h"

// Register 0 reads "r0" and 30 "s8", the names the boot-code listings use.
const char* const gpr_names[32] = {
    "r0", "at", "v0", "v1", "a0", "a1", "a2", "a3", // 0
    "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", // 8
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", // 16
    "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra", // 24
};

// Padded to ten characters so the register screen prints label and value with no separator.
const char* const cop0_labels[32] = {
    "Index:    ", "Random:   ", "EntryLo0: ", "EntryLo1: ", // 0
    "Context:  ", "PageMask: ", "Wired:    ", "RESERVED: ", // 4
    "BadVAddr: ", "Count:    ", "EntryHi:  ", "Compare:  ", // 8
    "Status:   ", "Cause:    ", "ExceptPC: ", "PRevID:   ", // 12
    "Config:   ", "LLAddr:   ", "WatchLo:  ", "WatchHi:  ", // 16
    "XContext: ", "RESERVED: ", "RESERVED: ", "RESERVED: ", // 20
    "RESERVED: ", "RESERVED: ", "PErr:     ", "CacheErr: ", // 24
    "TagLo:    ", "TagHi:    ", "ErrorEPC: ", "RESERVED: ", // 28
};

const char* const fpr_names[32] = {
    "f00", "f01", "f02", "f03", "f04", "f05", "f06", "f07", // 0
    "f08", "f09", "f10", "f11", "f12", "f13", "f14", "f15", // 8
    "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", // 16
    "f24", "f25", "f26", "f27", "f28", "f29", "f30", "f31", // 24
};

namespace {

// The disassembler's short names: the undefined numbers keep their number, so an MTC0 to one
// of them still says which register it writes.
constexpr const char* cop0_short_names[32] = {
    "Index",    "Random", "EntryLo0", "EntryLo1", "Context",  "PageMask", "Wired",    "r7",     // 0
    "BadVAddr", "Count",  "EntryHi",  "Compare",  "Status",   "Cause",    "EPC",      "PRevID", // 8
    "Config",   "LLAddr", "WatchLo",  "WatchHi",  "XContext", "r21",      "r22",      "r23",    // 16
    "r24",      "r25",    "PErr",     "CacheErr", "TagLo",    "TagHi",    "ErrorEPC", "r31",    // 24
};

constexpr const char unknown_name[] = "Unknown";

} // namespace

const char* gpr_name(uint32_t number) {
    return number < 32 ? gpr_names[number] : unknown_name;
}

const char* cop0_name(uint32_t number) {
    return number < 32 ? cop0_short_names[number] : unknown_name;
}
