// Instruction texts put together from whole pieces: a name, an operand with its comma, a number.
// Character by character, every byte written under the fuzzers' AddressSanitizer is checked on
// its own; a piece goes in as one 8- or 16-byte move, checked once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "disasm/number_text.h"

// Up to 14 characters and, after them, the one that follows the piece when more comes (the blank
// after a mnemonic, the comma after an operand): the piece is taken with or without it.
struct alignas(16) text_piece {
    char text[15];
    uint8_t length;
};

constexpr text_piece make_piece(std::initializer_list<std::string_view> parts, char follower = '\0') {
    text_piece piece{};
    unsigned length = 0;
    for (std::string_view part : parts)
        for (char c : part)
            piece.text[length++] = c; // past 14 characters this fails to compile
    piece.text[length] = follower;
    piece.length = static_cast<uint8_t>(length);
    return piece;
}

// A table of pieces as a plain array in a struct: std::array's operator[] is a call of its own
// under the fuzzers' instrumentation, which the inliner leaves out of line in the larger functions.
template <size_t size> struct piece_table { text_piece piece[size]; };

// A piece for each name of a table, between prefix and suffix.
template <size_t size>
constexpr piece_table<size> make_pieces(const char* const (&names)[size], char follower,
                                        const char* prefix = "", const char* suffix = "") {
    piece_table<size> pieces{};
    for (size_t i = 0; i < size; ++i)
        pieces.piece[i] = make_piece({prefix, names[i], suffix}, follower);
    return pieces;
}

// "0" to "31" after prefix, for registers named by number.
constexpr piece_table<32> make_numbered_pieces(const char* prefix, char follower) {
    piece_table<32> pieces{};
    for (unsigned n = 0; n < 32; ++n) {
        char digits[2] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
        std::string_view number = n < 10 ? std::string_view(digits + 1, 1) : std::string_view(digits, 2);
        pieces.piece[n] = make_piece({prefix, number}, follower);
    }
    return pieces;
}

// The puts are inlined: under the fuzzers' instrumentation each call would carry the checks and
// counters of a function's entry, more than the move itself.

// A text under way in a buffer with 16 bytes of room past its limit: a move of 16 bytes at any
// length up to the limit stays inside, the bytes past the length counting for nothing. The length
// stops at the limit, so a text that would pass it is cut there, as an append of one character at
// a time that stops at the limit cuts it.
template <size_t limit> struct text_under_way {
    char characters[limit + 16];
    size_t length;
};

// The piece and, when more comes (followed), the character after it.
template <size_t limit>
[[gnu::always_inline]] inline void put_piece(text_under_way<limit>& text, const text_piece& piece,
                                             bool followed = false) {
    size_t at = text.length;
    // Two 8-byte copies, which the compiler turns into two moves; under AddressSanitizer a 16-byte
    // copy stays a call of its checked memcpy.
    const char* bytes = reinterpret_cast<const char*>(&piece);
    std::memcpy(text.characters + at, bytes, 8);
    std::memcpy(text.characters + at + 8, bytes + 8, 8);
    at += piece.length + size_t{followed};
    text.length = at < limit ? at : limit;
}

template <size_t limit>
[[gnu::always_inline]] inline void put_number(text_under_way<limit>& text, packed_number number) {
    size_t at = text.length;
    std::memcpy(text.characters + at, &number.bytes, 8);
    at += number.length;
    text.length = at < limit ? at : limit;
}

template <size_t limit> [[gnu::always_inline]] inline void put_char(text_under_way<limit>& text, char c) {
    size_t at = text.length;
    text.characters[at] = c;
    at += 1;
    text.length = at < limit ? at : limit;
}

template <size_t limit> const char* finish_text(text_under_way<limit>& text) {
    text.characters[text.length] = '\0';
    return text.characters;
}
