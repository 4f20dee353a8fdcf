// The cases of the interpreter, one source per instruction group, and the helpers they share.
// Each case reads its operands from decoded_instr, changes cpu_state (and memory), sets pc and
// returns its step result. The dispatch in interpreter.cpp records the name of the table cell
// before the case runs.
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

// For the few cases whose name depends on more than the table cell.
void record_name(const char* name);

// Integer arithmetic, logic, shifts, multiply and divide (alu.cpp).
int op_sll();
int op_srl();
int op_sra();
int op_sllv();
int op_srlv();
int op_srav();
int op_mfhi();
int op_mthi();
int op_mflo();
int op_mtlo();
int op_dsllv();
int op_dsrlv();
int op_dsrav();
int op_mult();
int op_multu();
int op_div();
int op_divu();
int op_ddiv();
int op_ddivu();
int op_add();
int op_addu();
int op_sub();
int op_subu();
int op_and();
int op_or();
int op_xor();
int op_nor();
int op_slt();
int op_sltu();
int op_daddu();
int op_dsubu();
int op_dsll();
int op_dsrl();
int op_dsra();
int op_dsll32();
int op_dsrl32();
int op_dsra32();
int op_addi();
int op_andi();
int op_ori();
int op_lui();

// Branches and jumps (branch.cpp).
int op_j();
int op_jal();
int op_beq();
int op_bne();
int op_jr();
int op_jalr();

// Loads and stores (load_store.cpp).
int op_lb();
int op_lbu();
int op_lw();
int op_ld();
int op_sw();

// Coprocessor and system instructions (cop.cpp).
int op_mtc0();
int op_abs();
int op_ignored();
int op_breakpoint();
int op_not_carried_out();
