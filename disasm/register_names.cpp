#include "disasm/register_names.h"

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

constexpr const char unknown_name[] = "Unknown";

} // namespace

const char* gpr_name(uint32_t number) {
    return number < 32 ? gpr_names[number] : unknown_name;
}

const char* cop0_name(uint32_t number) {
    return number < 32 ? cop0_short_names[number] : unknown_name;
}
