// The interpreter: one instruction per call on cpu_state and memory.
#pragma once
#include <cstdint>
#include <cstring>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/instruction_table.h"

constexpr int step_carried_out = 0;
constexpr int step_breakpoint = 1;
constexpr int step_not_carried_out = -1;

using instruction_case_fn = int (*)(uint32_t word);

// One cell of a dispatch table. 32 bytes: the index becomes a shift, and no cell straddles a
// cache line.
struct alignas(32) dispatch_cell {
    char name[mnemonic_buffer_size]; // recorded before the case runs; empty: the case records none
    instruction_case_fn perform;
};

// Indexed by op and by the funct of op 0; the rows are in interpreter.cpp.
extern const dispatch_cell primary_table[64];
extern const dispatch_cell special_table[64];

// The cell a word reaches through the tables; nullptr for the COP1 words reported without one.
const dispatch_cell* find_dispatch_cell(uint32_t word);

// Whether the boot model would carry the word out (asked before it runs).
bool boot_word_carried_out(uint32_t word);

// A fixed-size copy: every name in the tables is padded to the buffer's size.
inline int run_case(const dispatch_cell& entry, uint32_t word) {
    if (entry.name[0] != '\0') std::memcpy(mnemonic_buffer, entry.name, mnemonic_buffer_size);
    return entry.perform(word);
}

// Carries out the word in decoded_instr and returns its step result (0, 1 or -1). Inline, so the
// execute stage hands the word it has just fetched straight on rather than through memory.
inline int execute_instruction() {
    // Before the instruction, not after: a result written to r0 stays visible until the next step.
    cpu_state.gpr[0] = 0;
    uint32_t word = decoded_instr.word;
    split_instruction(word, decoded_instr);
    // SPECIAL words are most of any program: their table is taken here at once, from the word
    // itself, rather than through the primary cell's second call. Both reach the same case.
    uint32_t op = word >> 26;
    return run_case(op == opcode::special ? special_table[word & 0x3F] : primary_table[op], word);
}
