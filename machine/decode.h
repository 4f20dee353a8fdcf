// The instruction word and its fields, shared by the interpreter and the disassembler.
#pragma once
#include <cstdint>

// Plain members rather than bit-fields: the split writes each one with a single store and the
// cases read each one with a single load, where packed fields cost a read-modify-write of the
// whole word per split and a shift and mask per read.
struct instruction_fields {
    uint32_t word;
    uint32_t target;    // 26 bits
    uint16_t immediate; // 16 bits
    uint16_t code;      // 10 bits
    uint8_t op;         // 6 bits
    uint8_t rs;         // 5 bits
    uint8_t rt;         // 5 bits
    uint8_t rd;         // 5 bits
    uint8_t sa;         // 5 bits
    uint8_t funct;      // 6 bits
};

// Fills every field from every word, whatever its format. Inline: the interpreter splits every
// word it executes.
inline void split_instruction(uint32_t word, instruction_fields& decoded) {
    decoded.word = word;
    decoded.op = (word >> 26) & 0x3F;
    decoded.rs = (word >> 21) & 0x1F;
    decoded.rt = (word >> 16) & 0x1F;
    decoded.immediate = word & 0xFFFF;
    decoded.target = word & 0x3FFFFFF;
    decoded.rd = (word >> 11) & 0x1F;
    decoded.sa = (word >> 6) & 0x1F;
    decoded.funct = word & 0x3F;
    // The code an assembler puts in a BREAK (bits 25..16); only the disassembler reads it.
    decoded.code = (word >> 16) & 0x3FF;
}

// The interpreter's copy; the disassembler keeps its own.
extern instruction_fields decoded_instr;

constexpr unsigned mnemonic_buffer_size = 12;
extern char mnemonic_buffer[mnemonic_buffer_size];
