// The cases of the interpreter, one source per instruction group, and the helpers they share.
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

// Integer arithmetic, logic, shifts, multiply and divide (alu.cpp).
int op_sll(uint32_t word);
int op_srl(uint32_t word);
int op_sra(uint32_t word);
int op_sllv(uint32_t word);
int op_srlv(uint32_t word);
int op_srav(uint32_t word);
int op_mfhi(uint32_t word);
int op_mthi(uint32_t word);
int op_mflo(uint32_t word);
int op_mtlo(uint32_t word);
int op_dsllv(uint32_t word);
int op_dsrlv(uint32_t word);
int op_dsrav(uint32_t word);
int op_mult(uint32_t word);
int op_multu(uint32_t word);
int op_div(uint32_t word);
int op_divu(uint32_t word);
int op_ddiv(uint32_t word);
int op_ddivu(uint32_t word);
int op_add(uint32_t word);
int op_addu(uint32_t word);
int op_sub(uint32_t word);
int op_subu(uint32_t word);
int op_and(uint32_t word);
int op_or(uint32_t word);
int op_xor(uint32_t word);
int op_nor(uint32_t word);
int op_slt(uint32_t word);
int op_sltu(uint32_t word);
int op_daddu(uint32_t word);
int op_dsubu(uint32_t word);
int op_dsll(uint32_t word);
int op_dsrl(uint32_t word);
int op_dsra(uint32_t word);
int op_dsll32(uint32_t word);
int op_dsrl32(uint32_t word);
int op_dsra32(uint32_t word);
int op_addi(uint32_t word);
int op_andi(uint32_t word);
int op_ori(uint32_t word);
int op_lui(uint32_t word);

// Branches and jumps (branch.cpp).
int op_j(uint32_t word);
int op_jal(uint32_t word);
int op_beq(uint32_t word);
int op_bne(uint32_t word);
int op_jr(uint32_t word);
int op_jalr(uint32_t word);

// Loads and stores (load_store.cpp).
int op_lb(uint32_t word);
int op_lbu(uint32_t word);
int op_lw(uint32_t word);
int op_ld(uint32_t word);
int op_sw(uint32_t word);

// Coprocessor and system instructions (cop.cpp).
int op_mtc0(uint32_t word);
int op_abs(uint32_t word);
int op_ignored(uint32_t word);
int op_breakpoint(uint32_t word);
int op_not_carried_out(uint32_t word);
