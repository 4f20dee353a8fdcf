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

// The names with their lengths, worked out at compile time.
struct sized_names {
    sized_text name[32];
};
constexpr sized_names with_lengths(const char* const (&names)[32]) {
    sized_names sized{};
    for (unsigned n = 0; n < 32; ++n) {
        size_t length = 0;
        while (names[n][length] != '\0')
            ++length;
        sized.name[n] = {names[n], length};
    }
    return sized;
}
constexpr sized_names sized_gpr_names = with_lengths(gpr_names);
constexpr sized_names sized_cop0_names = with_lengths(cop0_short_names);

} // namespace

sized_text gpr_name_sized(uint32_t number) {
    return number < 32 ? sized_gpr_names.name[number] : unknown_text;
}

sized_text cop0_name_sized(uint32_t number) {
    return number < 32 ? sized_cop0_names.name[number] : unknown_text;
}

const char* gpr_name(uint32_t number) {
    return gpr_name_sized(number).text;
}

const char* cop0_name(uint32_t number) {
    return cop0_name_sized(number).text;
}
