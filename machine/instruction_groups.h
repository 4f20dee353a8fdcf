// The cases of the interpreter, one file per instruction group (alu.h, branch.h and load_store.h,
// defined inline; cop.cpp), and the helpers they share.
// Each case reads its operands from the word it is handed (kept in a register, where the fields
// in decoded_instr would be read back from memory just after the split wrote them), changes cpu_state (and
// memory), sets pc and returns its step result. The dispatch in interpreter.cpp records the name of the table
// cell before the case runs.
#pragma once
#include <cstdint>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/interpreter.h"

// Every case but the six control transfers ends here: pc moves on by exactly one word.
inline int next_instruction(int result = step_carried_out) {
    cpu_state.pc += 4;
    return result;
}

// Coprocessor and system instructions (cop.cpp).
int op_mtc0(uint32_t word);
int op_abs(uint32_t word);
int op_ignored(uint32_t word);
int op_breakpoint(uint32_t word);
int op_not_carried_out(uint32_t word);

// The other groups are defined inline, so that a loop that runs them (the quiet tracer's) can
// have the common ones without a call.
#include "machine/alu.h"
#include "machine/branch.h"
#include "machine/load_store.h"

// The cases the quiet loop runs without a call, numbered from 1 by their place here; 0 stands for
// every other case, run through its cell. The common words of a program: its arithmetic, its
// loads and stores, its branches.
constexpr instruction_case_fn inline_cases[] = {
    nullptr, op_addi, op_addu, op_or, op_xor, op_and, op_sll, op_srl, op_lui,
    op_ori,  op_andi, op_lw,   op_sw, op_bne, op_beq, op_j,   op_jal, op_jr,
};
constexpr unsigned inline_case_count = sizeof inline_cases / sizeof inline_cases[0];

constexpr uint8_t inline_case_number(instruction_case_fn perform) {
    for (unsigned number = 1; number < inline_case_count; ++number)
        if (inline_cases[number] == perform) return static_cast<uint8_t>(number);
    return 0;
}
