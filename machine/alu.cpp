// Integer arithmetic, logic, shifts, HI/LO moves, multiply and divide.
// Several results are zero-extended from 32 bits where the R4300i would sign-extend them; that is
// this machine's rule, row by row, and the tests pin each one.
#include <cstdint>

#include "machine/instruction_groups.h"

namespace {

uint64_t& rd_reg() {
    return cpu_state.gpr[decoded_instr.rd];
}
uint64_t& rt_reg() {
    return cpu_state.gpr[decoded_instr.rt];
}
uint64_t rs_value() {
    return cpu_state.gpr[decoded_instr.rs];
}
uint64_t rt_value() {
    return cpu_state.gpr[decoded_instr.rt];
}
uint32_t rs_low() {
    return low_half(rs_value());
}
uint32_t rt_low() {
    return low_half(rt_value());
}

// Arithmetic right shift of a 64-bit pattern; count is 0..63.
uint64_t shift_right_arithmetic(uint64_t value, unsigned count) {
    return static_cast<uint64_t>(static_cast<int64_t>(value) >> count);
}

int write_rd(uint64_t value) {
    rd_reg() = value;
    return next_instruction();
}

int write_rt(uint64_t value) {
    rt_reg() = value;
    return next_instruction();
}

struct division {
    uint64_t quotient;
    uint64_t remainder;
};

// Signed division that never traps: a zero divisor gives -1 for a dividend of zero or more and
// +1 for a negative one, with the dividend as remainder; the one overflowing quotient (the most
// negative value by -1) wraps to itself with remainder 0. The R4300i does the same.
division divide_signed(int64_t dividend, int64_t divisor, int64_t most_negative) {
    if (divisor == 0) return {static_cast<uint64_t>(dividend < 0 ? 1 : -1), static_cast<uint64_t>(dividend)};
    if (dividend == most_negative && divisor == -1) return {static_cast<uint64_t>(most_negative), 0};
    return {static_cast<uint64_t>(dividend / divisor), static_cast<uint64_t>(dividend % divisor)};
}

int write_hi_lo(uint64_t hi, uint64_t lo) {
    cpu_state.hi = hi;
    cpu_state.lo = lo;
    return next_instruction();
}

} // namespace

// Shifts by sa. SLL and SRA work on all 64 bits; SRL on the low half only, result zero-extended.
int op_sll() {
    // The all-zero form is NOP (rs is not looked at) and changes nothing.
    if (decoded_instr.rd == 0 && decoded_instr.rt == 0 && decoded_instr.sa == 0) {
        record_name("NOP");
        return next_instruction();
    }
    return write_rd(rt_value() << decoded_instr.sa);
}
int op_srl() {
    return write_rd(rt_low() >> decoded_instr.sa);
}
int op_sra() {
    return write_rd(shift_right_arithmetic(rt_value(), decoded_instr.sa));
}
int op_dsll() {
    return write_rd(rt_value() << decoded_instr.sa);
}
int op_dsrl() {
    return write_rd(rt_value() >> decoded_instr.sa);
}
int op_dsra() {
    return write_rd(shift_right_arithmetic(rt_value(), decoded_instr.sa));
}
int op_dsll32() {
    return write_rd(rt_value() << (decoded_instr.sa + 32));
}
int op_dsrl32() {
    return write_rd(rt_value() >> (decoded_instr.sa + 32));
}
int op_dsra32() {
    return write_rd(shift_right_arithmetic(rt_value(), decoded_instr.sa + 32));
}

// Shifts by R[rs].lo: five bits of count, except SRAV which keeps six.
int op_sllv() {
    return write_rd(rt_value() << (rs_low() & 31));
}
int op_srlv() {
    return write_rd(rt_low() >> (rs_low() & 31));
}
int op_srav() {
    return write_rd(shift_right_arithmetic(rt_value(), rs_low() & 63));
}
int op_dsllv() {
    return write_rd(rt_value() << (rs_low() & 31));
}
int op_dsrlv() {
    return write_rd(rt_value() >> (rs_low() & 31));
}
int op_dsrav() {
    return write_rd(shift_right_arithmetic(rt_value(), rs_low() & 31));
}

// ADD, DADD, SUB and DSUB are full 64-bit and never check overflow; the U forms below are not
// their 64-bit twins: ADDU/SUBU are 32-bit zero-extended, DADDU/DSUBU drop the high half of rs.
int op_add() {
    return write_rd(rs_value() + rt_value());
}
int op_sub() {
    return write_rd(rs_value() - rt_value());
}
int op_addu() {
    return write_rd(uint32_t(rs_low() + rt_low()));
}
int op_subu() {
    return write_rd(uint32_t(rs_low() - rt_low()));
}
int op_daddu() {
    return write_rd(rt_value() + rs_low());
}
int op_dsubu() {
    return write_rd(uint64_t{rs_low()} - rt_value());
}
int op_slt() {
    return write_rd(static_cast<int64_t>(rs_value()) < static_cast<int64_t>(rt_value()) ? 1 : 0);
}
// Only the low halves are compared.
int op_sltu() {
    return write_rd(rs_low() < rt_low() ? 1 : 0);
}
int op_addi() {
    return write_rt(rs_value() + sign_extend_16(decoded_instr.immediate));
}

int op_and() {
    return write_rd(rs_value() & rt_value());
}
int op_or() {
    return write_rd(rs_value() | rt_value());
}
int op_xor() {
    return write_rd(rs_value() ^ rt_value());
}
int op_nor() {
    return write_rd(~(rs_value() | rt_value()));
}
int op_andi() {
    return write_rt(rs_value() & decoded_instr.immediate);
}
int op_ori() {
    return write_rt(rs_value() | decoded_instr.immediate);
}
int op_lui() {
    return write_rt(sign_extend_32(uint32_t{decoded_instr.immediate} << 16));
}

int op_mfhi() {
    return write_rd(cpu_state.hi);
}
int op_mflo() {
    return write_rd(cpu_state.lo);
}
int op_mthi() {
    cpu_state.hi = rs_value();
    return next_instruction();
}
int op_mtlo() {
    cpu_state.lo = rs_value();
    return next_instruction();
}

// Both multiplies put the product's low half into lo zero-extended and its high half into hi
// sign-extended, MULTU as well as MULT.
int op_mult() {
    int64_t product = int64_t{static_cast<int32_t>(rs_low())} * static_cast<int32_t>(rt_low());
    uint64_t bits = static_cast<uint64_t>(product);
    return write_hi_lo(sign_extend_32(high_half(bits)), low_half(bits));
}
int op_multu() {
    uint64_t product = uint64_t{rs_low()} * rt_low();
    return write_hi_lo(sign_extend_32(high_half(product)), low_half(product));
}

int op_div() {
    division result =
        divide_signed(static_cast<int32_t>(rs_low()), static_cast<int32_t>(rt_low()), INT32_MIN);
    return write_hi_lo(sign_extend_32(low_half(result.remainder)), sign_extend_32(low_half(result.quotient)));
}
int op_divu() {
    uint32_t dividend = rs_low();
    uint32_t divisor = rt_low();
    if (divisor == 0) return write_hi_lo(dividend, 0xFFFFFFFFu);
    return write_hi_lo(dividend % divisor, dividend / divisor);
}
int op_ddiv() {
    division result =
        divide_signed(static_cast<int64_t>(rs_value()), static_cast<int64_t>(rt_value()), INT64_MIN);
    return write_hi_lo(result.remainder, result.quotient);
}
// The dividend is the zero-extended low half of rs; the divisor is signed, so it can be negative.
int op_ddivu() {
    division result = divide_signed(int64_t{rs_low()}, static_cast<int64_t>(rt_value()), INT64_MIN);
    return write_hi_lo(result.remainder, result.quotient);
}
