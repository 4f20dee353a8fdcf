#include "machine/decode.h"

instruction_fields decoded_instr;
char mnemonic_buffer[mnemonic_buffer_size];

void split_instruction(uint32_t word, instruction_fields& decoded) {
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
