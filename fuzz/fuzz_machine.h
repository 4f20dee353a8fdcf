// What the machine fuzzers share: a clean machine per input, images held in memory files, and a
// reader that turns the fuzzer's bytes into values (zeros once the bytes run out).
#pragma once
#include <cstddef>
#include <cstdint>

// Writes the bytes as the one image file of this process and returns a name that fopen accepts.
// The next call replaces the contents.
const char* write_image(const uint8_t* bytes, size_t size);

[[noreturn]] void fuzz_failure(const char* format, ...);

// Opens, as the machine's cartridge, an image with a valid header and a pattern that differs at
// every offset.
void open_pattern_cartridge();

struct fuzz_input {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// Inline: a call for every byte, each with the instrumentation of a function's entry, cost more
// than what the bytes set up.
inline uint8_t take_byte(fuzz_input& input) {
    return input.at < input.size ? input.data[input.at++] : 0;
}

inline uint32_t take_u32(fuzz_input& input) { // big-endian
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | take_byte(input);
    return value;
}

inline uint64_t take_u64(fuzz_input& input) {
    uint64_t high = take_u32(input);
    return (high << 32) | take_u32(input);
}

inline size_t bytes_left(const fuzz_input& input) {
    return input.at < input.size ? input.size - input.at : 0;
}
