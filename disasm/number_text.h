// The numbers in the instruction texts, written by hand: formatted output costs more than
// decoding the whole word, and a screen or a fuzzer asks for texts by the thousand.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

// A number's characters as eight bytes in the order they go into a text, so that a text takes
// them in one 8-byte move; length says how many count.
struct packed_number {
    uint64_t bytes;
    unsigned length;
};

// The characters are worked out with the first one in the lowest byte.
constexpr uint64_t in_text_order(uint64_t first_in_low_byte) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(first_in_low_byte);
    return first_in_low_byte;
}

// As %x (capitals false) or %X print it: no leading zeros, 0 as "0". All eight digits at once,
// a nibble to a byte, without a loop or a branch per digit.
constexpr packed_number packed_hex(uint32_t value, bool capitals) {
    uint64_t nibbles = value;
    nibbles = (nibbles | nibbles << 16) & 0x0000FFFF0000FFFFu;
    nibbles = (nibbles | nibbles << 8) & 0x00FF00FF00FF00FFu;
    nibbles = (nibbles | nibbles << 4) & 0x0F0F0F0F0F0F0F0Fu; // byte k: nibble k
    nibbles = __builtin_bswap64(nibbles);                     // the most significant first
    unsigned length = (35 - static_cast<unsigned>(std::countl_zero(value | 1))) / 4;
    nibbles >>= 8 * (8 - length);
    // A digit of 10 or more carries into bit 4 of its byte once 6 is added.
    uint64_t letters = ((nibbles + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
    uint64_t characters =
        nibbles + 0x3030303030303030u + letters * (capitals ? 'A' - '0' - 10 : 'a' - '0' - 10);
    return {in_text_order(characters), length};
}

// As %d prints a number of at most five digits, an immediate field: "-32768" to "32767".
constexpr packed_number packed_decimal(int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint64_t digits = uint64_t{magnitude / 10000 % 10} | uint64_t{magnitude / 1000 % 10} << 8 |
                      uint64_t{magnitude / 100 % 10} << 16 | uint64_t{magnitude / 10 % 10} << 24 |
                      uint64_t{magnitude % 10} << 32;
    unsigned count = 1u + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000) + (magnitude >= 10000);
    uint64_t characters = (digits + 0x3030303030u) >> 8 * (5 - count);
    if (value >= 0) return {in_text_order(characters), count};
    return {in_text_order(characters << 8 | '-'), count + 1};
}

// Sixteen bytes of room for the longest, "-2147483648"; the length says how many of them count.
struct number_text {
    char text[16];
    uint8_t length;
};

// As %x (capitals false) or %X print it, terminated.
inline number_text hex_text(uint32_t value, bool capitals) {
    packed_number packed = packed_hex(value, capitals);
    number_text out;
    std::memcpy(out.text, &packed.bytes, 8);
    out.text[packed.length] = '\0';
    out.length = static_cast<uint8_t>(packed.length);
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
