// Integer arithmetic, logic, shifts, HI/LO moves, multiply and divide.
// Several results are zero-extended from 32 bits where the R4300i would sign-extend them; that is
// this machine's rule, row by row, and the tests pin each one.
#pragma once
#include <cstdint>

#include "machine/instruction_groups.h"

namespace alu_detail {

template <class Word> inline uint64_t& rd_reg(const Word& word) {
    return cpu_state.gpr[word_rd(word)];
}
template <class Word> inline uint64_t& rt_reg(const Word& word) {
    return cpu_state.gpr[word_rt(word)];
}
template <class Word> inline uint64_t rs_value(const Word& word) {
    return cpu_state.gpr[word_rs(word)];
}
template <class Word> inline uint64_t rt_value(const Word& word) {
    return cpu_state.gpr[word_rt(word)];
}
template <class Word> inline uint32_t rs_low(const Word& word) {
    return low_half(rs_value(word));
}
template <class Word> inline uint32_t rt_low(const Word& word) {
    return low_half(rt_value(word));
}

// Arithmetic right shift of a 64-bit pattern; count is 0..63.
inline uint64_t shift_right_arithmetic(uint64_t value, unsigned count) {
    return static_cast<uint64_t>(static_cast<int64_t>(value) >> count);
}

template <class Word, class Flow> inline int write_rd(const Word& word, uint64_t value, Flow& flow) {
    rd_reg(word) = value;
    return next_instruction(flow);
}
inline int write_rd(uint32_t word, uint64_t value) {
    return write_rd(word, value, cpu_state);
}

template <class Word, class Flow> inline int write_rt(const Word& word, uint64_t value, Flow& flow) {
    rt_reg(word) = value;
    return next_instruction(flow);
}

struct division {
    uint64_t quotient;
    uint64_t remainder;
};

// Signed division that never traps: a zero divisor gives -1 for a dividend of zero or more and
// +1 for a negative one, with the dividend as remainder; the one overflowing quotient (the most
// negative value by -1) wraps to itself with remainder 0. The R4300i does the same.
inline division divide_signed(int64_t dividend, int64_t divisor, int64_t most_negative) {
    if (divisor == 0) return {static_cast<uint64_t>(dividend < 0 ? 1 : -1), static_cast<uint64_t>(dividend)};
    if (dividend == most_negative && divisor == -1) return {static_cast<uint64_t>(most_negative), 0};
    return {static_cast<uint64_t>(dividend / divisor), static_cast<uint64_t>(dividend % divisor)};
}

inline int write_hi_lo(uint64_t hi, uint64_t lo) {
    cpu_state.hi = hi;
    cpu_state.lo = lo;
    return next_instruction();
}

} // namespace alu_detail

// Shifts by sa. SLL and SRA work on all 64 bits; SRL on the low half only, result zero-extended.
// The all-zero form of SLL is NOP, a cell of its own (interpreter.cpp).
template <class Word, class Flow> inline int op_sll(const Word& word, Flow& flow) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) << word_sa(word), flow);
}
inline int op_sll(uint32_t word) {
    return op_sll(word, cpu_state);
}
template <class Word, class Flow> inline int op_srl(const Word& word, Flow& flow) {
    return alu_detail::write_rd(word, alu_detail::rt_low(word) >> word_sa(word), flow);
}
inline int op_srl(uint32_t word) {
    return op_srl(word, cpu_state);
}
inline int op_sra(uint32_t word) {
    return alu_detail::write_rd(
        word, alu_detail::shift_right_arithmetic(alu_detail::rt_value(word), word_sa(word)));
}
inline int op_dsll(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) << word_sa(word));
}
inline int op_dsrl(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) >> word_sa(word));
}
inline int op_dsra(uint32_t word) {
    return alu_detail::write_rd(
        word, alu_detail::shift_right_arithmetic(alu_detail::rt_value(word), word_sa(word)));
}
inline int op_dsll32(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) << (word_sa(word) + 32));
}
inline int op_dsrl32(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) >> (word_sa(word) + 32));
}
inline int op_dsra32(uint32_t word) {
    return alu_detail::write_rd(
        word, alu_detail::shift_right_arithmetic(alu_detail::rt_value(word), word_sa(word) + 32));
}

// Shifts by R[rs].lo: five bits of count, except SRAV which keeps six.
inline int op_sllv(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) << (alu_detail::rs_low(word) & 31));
}
inline int op_srlv(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_low(word) >> (alu_detail::rs_low(word) & 31));
}
inline int op_srav(uint32_t word) {
    return alu_detail::write_rd(
        word, alu_detail::shift_right_arithmetic(alu_detail::rt_value(word), alu_detail::rs_low(word) & 63));
}
inline int op_dsllv(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) << (alu_detail::rs_low(word) & 31));
}
inline int op_dsrlv(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) >> (alu_detail::rs_low(word) & 31));
}
inline int op_dsrav(uint32_t word) {
    return alu_detail::write_rd(
        word, alu_detail::shift_right_arithmetic(alu_detail::rt_value(word), alu_detail::rs_low(word) & 31));
}

// ADD, DADD, SUB and DSUB are full 64-bit and never check overflow; the U forms below are not
// their 64-bit twins: ADDU/SUBU are 32-bit zero-extended, DADDU/DSUBU drop the high half of rs.
inline int op_add(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rs_value(word) + alu_detail::rt_value(word));
}
inline int op_sub(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rs_value(word) - alu_detail::rt_value(word));
}
template <class Word, class Flow> inline int op_addu(const Word& word, Flow& flow) {
    return alu_detail::write_rd(word, uint32_t(alu_detail::rs_low(word) + alu_detail::rt_low(word)), flow);
}
inline int op_addu(uint32_t word) {
    return op_addu(word, cpu_state);
}
inline int op_subu(uint32_t word) {
    return alu_detail::write_rd(word, uint32_t(alu_detail::rs_low(word) - alu_detail::rt_low(word)));
}
inline int op_daddu(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rt_value(word) + alu_detail::rs_low(word));
}
inline int op_dsubu(uint32_t word) {
    return alu_detail::write_rd(word, uint64_t{alu_detail::rs_low(word)} - alu_detail::rt_value(word));
}
inline int op_slt(uint32_t word) {
    return alu_detail::write_rd(word, static_cast<int64_t>(alu_detail::rs_value(word)) <
                                              static_cast<int64_t>(alu_detail::rt_value(word))
                                          ? 1
                                          : 0);
}
// Only the low halves are compared.
inline int op_sltu(uint32_t word) {
    return alu_detail::write_rd(word, alu_detail::rs_low(word) < alu_detail::rt_low(word) ? 1 : 0);
}
template <class Word, class Flow> inline int op_addi(const Word& word, Flow& flow) {
    return alu_detail::write_rt(word, alu_detail::rs_value(word) + sign_extend_16(word_immediate(word)),
                                flow);
}
inline int op_addi(uint32_t word) {
    return op_addi(word, cpu_state);
}

template <class Word, class Flow> inline int op_and(const Word& word, Flow& flow) {
    return alu_detail::write_rd(word, alu_detail::rs_value(word) & alu_detail::rt_value(word), flow);
}
inline int op_and(uint32_t word) {
    return op_and(word, cpu_state);
}
template <class Word, class Flow> inline int op_or(const Word& word, Flow& flow) {
    return alu_detail::write_rd(word, alu_detail::rs_value(word) | alu_detail::rt_value(word), flow);
}
inline int op_or(uint32_t word) {
    return op_or(word, cpu_state);
}
template <class Word, class Flow> inline int op_xor(const Word& word, Flow& flow) {
    return alu_detail::write_rd(word, alu_detail::rs_value(word) ^ alu_detail::rt_value(word), flow);
}
inline int op_xor(uint32_t word) {
    return op_xor(word, cpu_state);
}
inline int op_nor(uint32_t word) {
    return alu_detail::write_rd(word, ~(alu_detail::rs_value(word) | alu_detail::rt_value(word)));
}
template <class Word, class Flow> inline int op_andi(const Word& word, Flow& flow) {
    return alu_detail::write_rt(word, alu_detail::rs_value(word) & word_immediate(word), flow);
}
inline int op_andi(uint32_t word) {
    return op_andi(word, cpu_state);
}
template <class Word, class Flow> inline int op_ori(const Word& word, Flow& flow) {
    return alu_detail::write_rt(word, alu_detail::rs_value(word) | word_immediate(word), flow);
}
inline int op_ori(uint32_t word) {
    return op_ori(word, cpu_state);
}
template <class Word, class Flow> inline int op_lui(const Word& word, Flow& flow) {
    return alu_detail::write_rt(word, sign_extend_32(uint32_t{word_immediate(word)} << 16), flow);
}
inline int op_lui(uint32_t word) {
    return op_lui(word, cpu_state);
}

inline int op_mfhi(uint32_t word) {
    return alu_detail::write_rd(word, cpu_state.hi);
}
inline int op_mflo(uint32_t word) {
    return alu_detail::write_rd(word, cpu_state.lo);
}
inline int op_mthi(uint32_t word) {
    cpu_state.hi = alu_detail::rs_value(word);
    return next_instruction();
}
inline int op_mtlo(uint32_t word) {
    cpu_state.lo = alu_detail::rs_value(word);
    return next_instruction();
}

// Both multiplies put the product's low half into lo zero-extended and its high half into hi
// sign-extended, MULTU as well as MULT.
inline int op_mult(uint32_t word) {
    int64_t product = int64_t{static_cast<int32_t>(alu_detail::rs_low(word))} *
                      static_cast<int32_t>(alu_detail::rt_low(word));
    uint64_t bits = static_cast<uint64_t>(product);
    return alu_detail::write_hi_lo(sign_extend_32(high_half(bits)), low_half(bits));
}
inline int op_multu(uint32_t word) {
    uint64_t product = uint64_t{alu_detail::rs_low(word)} * alu_detail::rt_low(word);
    return alu_detail::write_hi_lo(sign_extend_32(high_half(product)), low_half(product));
}

inline int op_div(uint32_t word) {
    alu_detail::division result =
        alu_detail::divide_signed(static_cast<int32_t>(alu_detail::rs_low(word)),
                                  static_cast<int32_t>(alu_detail::rt_low(word)), INT32_MIN);
    return alu_detail::write_hi_lo(sign_extend_32(low_half(result.remainder)),
                                   sign_extend_32(low_half(result.quotient)));
}
inline int op_divu(uint32_t word) {
    uint32_t dividend = alu_detail::rs_low(word);
    uint32_t divisor = alu_detail::rt_low(word);
    if (divisor == 0) return alu_detail::write_hi_lo(dividend, 0xFFFFFFFFu);
    return alu_detail::write_hi_lo(dividend % divisor, dividend / divisor);
}
inline int op_ddiv(uint32_t word) {
    alu_detail::division result =
        alu_detail::divide_signed(static_cast<int64_t>(alu_detail::rs_value(word)),
                                  static_cast<int64_t>(alu_detail::rt_value(word)), INT64_MIN);
    return alu_detail::write_hi_lo(result.remainder, result.quotient);
}
// The dividend is the zero-extended low half of rs; the divisor is signed, so it can be negative.
inline int op_ddivu(uint32_t word) {
    alu_detail::division result = alu_detail::divide_signed(
        int64_t{alu_detail::rs_low(word)}, static_cast<int64_t>(alu_detail::rt_value(word)), INT64_MIN);
    return alu_detail::write_hi_lo(result.remainder, result.quotient);
}
