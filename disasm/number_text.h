// The numbers in the instruction texts, written digit by digit: formatted output costs more than
// decoding the whole word, and a screen or a fuzzer asks for texts by the thousand.
#pragma once
#include <cstdint>

// Sixteen bytes of room for the longest, "-2147483648", so that a text takes in all of it in two
// 8-byte moves; the length says how many of them count, and those after the terminator are left
// as they were (zeroing them would cost a library call under AddressSanitizer).
struct number_text {
    char text[16];
    uint8_t length;
};

// As %x (capitals false) or %X print it: no leading zeros, 0 as "0".
inline number_text hex_text(uint32_t value, bool capitals) {
    const char* digits = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    number_text out;
    unsigned at = 0;
    for (int shift = 28; shift > 0; shift -= 4)
        if ((value >> shift) != 0) out.text[at++] = digits[(value >> shift) & 15];
    out.text[at++] = digits[value & 15];
    out.text[at] = '\0';
    out.length = static_cast<uint8_t>(at);
    return out;
}

// As %d prints it.
inline number_text decimal_text(int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char reversed[10];
    unsigned count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    number_text out;
    unsigned at = 0;
    if (value < 0) out.text[at++] = '-';
    while (count > 0)
        out.text[at++] = reversed[--count];
    out.text[at] = '\0';
    out.length = static_cast<uint8_t>(at);
    return out;
}
