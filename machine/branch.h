// Branches and jumps. None looks ahead: each records where its delay slot lies and raises the
// flag; the execute stage runs that word next, and its own advance of 4 lands on the continuation.
#pragma once
#include "machine/instruction_groups.h"

namespace branch_detail {

// continuation: where execution goes on after the delay slot.
template <class Flow> inline int set_up_delay_slot(Flow& flow, uint32_t continuation) {
    flow.delay_slot_pc = flow.pc + 4;
    flow.delay_slot_pending = 1;
    flow.pc = continuation - 4;
    return step_carried_out;
}

template <class Word, class Flow> inline uint32_t branch_target(const Word& word, const Flow& flow) {
    return flow.pc + 4 + (low_half(sign_extend_16(word_immediate(word))) << 2);
}

// The upper four address bits are not taken from the branch's own address; the memory map
// drops them anyway while they are 0x0, 0x8 or 0xA.
template <class Word> inline uint32_t jump_target(const Word& word) {
    return uint32_t{word_target(word)} << 2;
}

template <class Flow> inline uint32_t link_address(const Flow& flow) {
    return flow.pc + 8;
}

} // namespace branch_detail

template <class Word, class Flow> inline int op_j(const Word& word, Flow& flow) {
    return branch_detail::set_up_delay_slot(flow, branch_detail::jump_target(word));
}
inline int op_j(uint32_t word) {
    return op_j(word, cpu_state);
}

template <class Word, class Flow> inline int op_jal(const Word& word, Flow& flow) {
    cpu_state.gpr[31] = branch_detail::link_address(flow);
    return branch_detail::set_up_delay_slot(flow, branch_detail::jump_target(word));
}
inline int op_jal(uint32_t word) {
    return op_jal(word, cpu_state);
}

// Not taken, BEQ has no delay slot: the next word simply runs as the next instruction.
template <class Word, class Flow> inline int op_beq(const Word& word, Flow& flow) {
    if (cpu_state.gpr[word_rs(word)] != cpu_state.gpr[word_rt(word)]) return next_instruction(flow);
    return branch_detail::set_up_delay_slot(flow, branch_detail::branch_target(word, flow));
}
inline int op_beq(uint32_t word) {
    return op_beq(word, cpu_state);
}

// BNE sets up a delay slot even when it is not taken.
template <class Word, class Flow> inline int op_bne(const Word& word, Flow& flow) {
    bool taken = cpu_state.gpr[word_rs(word)] != cpu_state.gpr[word_rt(word)];
    return branch_detail::set_up_delay_slot(flow,
                                            taken ? branch_detail::branch_target(word, flow) : flow.pc + 8);
}
inline int op_bne(uint32_t word) {
    return op_bne(word, cpu_state);
}

template <class Word, class Flow> inline int op_jr(const Word& word, Flow& flow) {
    return branch_detail::set_up_delay_slot(flow, low_half(cpu_state.gpr[word_rs(word)]));
}
inline int op_jr(uint32_t word) {
    return op_jr(word, cpu_state);
}

// The target is read before the link is written, so rd = rs jumps to the old value.
inline int op_jalr(uint32_t word) {
    uint32_t target = low_half(cpu_state.gpr[word_rs(word)]);
    cpu_state.gpr[word_rd(word)] = branch_detail::link_address(cpu_state);
    return branch_detail::set_up_delay_slot(cpu_state, target);
}
