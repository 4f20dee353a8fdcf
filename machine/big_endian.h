// Big-endian values of 1 to 8 bytes in plain memory, right-aligned: the machine's byte order. The
// sizes of the loads and stores are single moves with a byte swap; any other size goes byte by
// byte.
#pragma once
#include <cstdint>
#include <cstring>

inline uint32_t load_big_endian_32(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return __builtin_bswap32(word);
}
inline uint64_t load_big_endian_64(const uint8_t* bytes) {
    uint64_t value;
    std::memcpy(&value, bytes, 8);
    return __builtin_bswap64(value);
}

inline uint64_t load_big_endian(const uint8_t* bytes, unsigned size) {
    switch (size) {
    case 1:
        return bytes[0];
    case 2:
        return uint32_t{bytes[0]} << 8 | bytes[1];
    case 4:
        return load_big_endian_32(bytes);
    case 8:
        return load_big_endian_64(bytes);
    default:
        break;
    }
    uint64_t value = 0;
    for (unsigned k = 0; k < size; ++k)
        value = (value << 8) | bytes[k];
    return value;
}

inline void store_big_endian(uint8_t* bytes, uint64_t value, unsigned size) {
    switch (size) {
    case 1:
        bytes[0] = static_cast<uint8_t>(value);
        return;
    case 2:
        bytes[0] = static_cast<uint8_t>(value >> 8);
        bytes[1] = static_cast<uint8_t>(value);
        return;
    case 4: {
        uint32_t word = __builtin_bswap32(static_cast<uint32_t>(value));
        std::memcpy(bytes, &word, 4);
        return;
    }
    case 8: {
        uint64_t in_order = __builtin_bswap64(value);
        std::memcpy(bytes, &in_order, 8);
        return;
    }
    default:
        break;
    }
    for (unsigned k = 0; k < size; ++k)
        bytes[k] = static_cast<uint8_t>(value >> (8 * (size - 1 - k)));
}
