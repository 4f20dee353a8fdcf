// Branches and jumps. None looks ahead: each records where its delay slot lies and raises the
// flag; the execute stage runs that word next, and its own advance of 4 lands on the continuation.
#pragma once
#include "machine/instruction_groups.h"

namespace branch_detail {

// continuation: where execution goes on after the delay slot.
inline int set_up_delay_slot(uint32_t continuation) {
    cpu_state.delay_slot_pc = cpu_state.pc + 4;
    cpu_state.delay_slot_pending = 1;
    cpu_state.pc = continuation - 4;
    return step_carried_out;
}

inline uint32_t branch_target(uint32_t word) {
    return cpu_state.pc + 4 + (low_half(sign_extend_16(word_immediate(word))) << 2);
}

// The upper four address bits are not taken from the branch's own address; the memory map
// drops them anyway while they are 0x0, 0x8 or 0xA.
inline uint32_t jump_target(uint32_t word) {
    return uint32_t{word_target(word)} << 2;
}

inline uint32_t link_address() {
    return cpu_state.pc + 8;
}

} // namespace branch_detail

inline int op_j(uint32_t word) {
    return branch_detail::set_up_delay_slot(branch_detail::jump_target(word));
}

inline int op_jal(uint32_t word) {
    cpu_state.gpr[31] = branch_detail::link_address();
    return branch_detail::set_up_delay_slot(branch_detail::jump_target(word));
}

// Not taken, BEQ has no delay slot: the next word simply runs as the next instruction.
inline int op_beq(uint32_t word) {
    if (cpu_state.gpr[word_rs(word)] != cpu_state.gpr[word_rt(word)]) return next_instruction();
    return branch_detail::set_up_delay_slot(branch_detail::branch_target(word));
}

// BNE sets up a delay slot even when it is not taken.
inline int op_bne(uint32_t word) {
    bool taken = cpu_state.gpr[word_rs(word)] != cpu_state.gpr[word_rt(word)];
    return branch_detail::set_up_delay_slot(taken ? branch_detail::branch_target(word) : cpu_state.pc + 8);
}

inline int op_jr(uint32_t word) {
    return branch_detail::set_up_delay_slot(low_half(cpu_state.gpr[word_rs(word)]));
}

// The target is read before the link is written, so rd = rs jumps to the old value.
inline int op_jalr(uint32_t word) {
    uint32_t target = low_half(cpu_state.gpr[word_rs(word)]);
    cpu_state.gpr[word_rd(word)] = branch_detail::link_address();
    return branch_detail::set_up_delay_slot(target);
}
