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
constexpr sized_text unknown_text = {unknown_name, sizeof unknown_name - 1};

// The names' lengths, worked out at compile time. Only the lengths: the pointers are read from the
// tables themselves, which the sanitizer build does not merge with copies of the same literals.
struct name_lengths {
    uint8_t length[32];
};
constexpr name_lengths lengths_of(const char* const (&names)[32]) {
    name_lengths lengths{};
    for (unsigned n = 0; n < 32; ++n)
        while (names[n][lengths.length[n]] != '\0')
            ++lengths.length[n];
    return lengths;
}
constexpr name_lengths gpr_name_lengths = lengths_of(gpr_names);
constexpr name_lengths cop0_name_lengths = lengths_of(cop0_short_names);

} // namespace

sized_text gpr_name_sized(uint32_t number) {
    if (number >= 32) return unknown_text;
    return {gpr_names[number], gpr_name_lengths.length[number]};
}

sized_text cop0_name_sized(uint32_t number) {
    if (number >= 32) return unknown_text;
    return {cop0_short_names[number], cop0_name_lengths.length[number]};
}

const char* gpr_name(uint32_t number) {
    return gpr_name_sized(number).text;
}

const char* cop0_name(uint32_t number) {
    return cop0_name_sized(number).text;
}
