// The instruction word and its fields, shared by the interpreter and the disassembler.
#pragma once
#include <cstdint>

#include "machine/machine_state.h"

// The fields of a word, for code that keeps the word itself in hand.
constexpr uint8_t word_op(uint32_t word) {
    return (word >> 26) & 0x3F;
}
constexpr uint8_t word_rs(uint32_t word) {
    return (word >> 21) & 0x1F;
}
constexpr uint8_t word_rt(uint32_t word) {
    return (word >> 16) & 0x1F;
}
constexpr uint8_t word_rd(uint32_t word) {
    return (word >> 11) & 0x1F;
}
constexpr uint8_t word_sa(uint32_t word) {
    return (word >> 6) & 0x1F;
}
constexpr uint8_t word_funct(uint32_t word) {
    return word & 0x3F;
}
constexpr uint16_t word_immediate(uint32_t word) {
    return word & 0xFFFF;
}
constexpr uint32_t word_target(uint32_t word) {
    return word & 0x3FFFFFF;
}

// The same fields of a word already split, for code that has its fields in hand (a decoded word):
// a field is then one load rather than a shift and a mask.
constexpr uint8_t word_rs(const instruction_fields& fields) {
    return fields.rs;
}
constexpr uint8_t word_rt(const instruction_fields& fields) {
    return fields.rt;
}
constexpr uint8_t word_rd(const instruction_fields& fields) {
    return fields.rd;
}
constexpr uint8_t word_sa(const instruction_fields& fields) {
    return fields.sa;
}
constexpr uint16_t word_immediate(const instruction_fields& fields) {
    return fields.immediate;
}
constexpr uint32_t word_target(const instruction_fields& fields) {
    return fields.target;
}

// Fills every field from every word, whatever its format. Inline: the interpreter splits every
// word it executes.
inline void split_instruction(uint32_t word, instruction_fields& decoded) {
    decoded.word = word;
    decoded.op = word_op(word);
    decoded.rs = word_rs(word);
    decoded.rt = word_rt(word);
    decoded.immediate = word_immediate(word);
    decoded.target = word_target(word);
    decoded.rd = word_rd(word);
    decoded.sa = word_sa(word);
    decoded.funct = word_funct(word);
    // The code an assembler puts in a BREAK (bits 25..16); only the disassembler reads it.
    decoded.code = (word >> 16) & 0x3FF;
}
