// Integer arithmetic, logic, shifts, HI/LO moves, multiply and divide. The 32-bit operations read
// the low halves of their operands and sign-extend their results into all 64 bits; the trapping
// adds and subtracts raise the overflow exception and write nothing.
#include <cstdint>

#include "machine/console/console_cases.h"
#include "machine/console/simple_cases.h"

namespace console_model {

namespace {

uint64_t rs_value() {
    return gpr(decoded_instr.rs);
}
uint64_t rt_value() {
    return gpr(decoded_instr.rt);
}
uint32_t rs_low() {
    return gpr_low(decoded_instr.rs);
}
uint32_t rt_low() {
    return gpr_low(decoded_instr.rt);
}
uint64_t immediate_signed() {
    return sign_extend_16(decoded_instr.immediate);
}

int write_rd(uint64_t value) {
    cpu_state.gpr[decoded_instr.rd] = value;
    return next_instruction();
}
int write_rt(uint64_t value) {
    cpu_state.gpr[decoded_instr.rt] = value;
    return next_instruction();
}
int write_rd_32(uint32_t value) {
    return write_rd(sign_extend_32(value));
}

// The 64-bit instructions are reserved in 32-bit user and supervisor mode.
bool doubleword_reserved() {
    return !doubleword_operations_allowed();
}

// Two's-complement overflow: both operands of one sign, the result of the other.
bool add_overflows_32(uint32_t a, uint32_t b, uint32_t sum) {
    return ((~(a ^ b) & (a ^ sum)) >> 31) != 0;
}
bool sub_overflows_32(uint32_t a, uint32_t b, uint32_t difference) {
    return (((a ^ b) & (a ^ difference)) >> 31) != 0;
}
bool add_overflows_64(uint64_t a, uint64_t b, uint64_t sum) {
    return ((~(a ^ b) & (a ^ sum)) >> 63) != 0;
}
bool sub_overflows_64(uint64_t a, uint64_t b, uint64_t difference) {
    return (((a ^ b) & (a ^ difference)) >> 63) != 0;
}

int add_32(uint32_t a, uint32_t b, bool trapping, bool to_rd) {
    uint32_t sum = a + b;
    if (trapping && add_overflows_32(a, b, sum)) return exception_code::overflow;
    return to_rd ? write_rd_32(sum) : write_rt(sign_extend_32(sum));
}

int add_64(uint64_t a, uint64_t b, bool trapping, bool to_rd) {
    if (doubleword_reserved()) return reserved_instruction();
    uint64_t sum = a + b;
    if (trapping && add_overflows_64(a, b, sum)) return exception_code::overflow;
    return to_rd ? write_rd(sum) : write_rt(sum);
}

int write_hi_lo(uint64_t hi, uint64_t lo) {
    cpu_state.hi = hi;
    cpu_state.lo = lo;
    return next_instruction();
}

struct product_128 {
    uint64_t high;
    uint64_t low;
};

product_128 multiply_unsigned_64(uint64_t a, uint64_t b) {
    uint64_t a_low = low_half(a), a_high = high_half(a);
    uint64_t b_low = low_half(b), b_high = high_half(b);
    uint64_t low_low = a_low * b_low;
    uint64_t high_low = a_high * b_low;
    uint64_t low_high = a_low * b_high;
    uint64_t high_high = a_high * b_high;
    uint64_t middle = (low_low >> 32) + low_half(high_low) + low_half(low_high);
    return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
            (middle << 32) | low_half(low_low)};
}

// The signed product from the unsigned one: each negative operand takes the other off the high
// half (modulo 2^64).
product_128 multiply_signed_64(uint64_t a, uint64_t b) {
    product_128 product = multiply_unsigned_64(a, b);
    if (a >> 63) product.high -= b;
    if (b >> 63) product.high -= a;
    return product;
}

struct quotient_remainder {
    uint64_t quotient;
    uint64_t remainder;
};

// The VR4300's answers where the division has none: a zero divisor gives a quotient of -1 for a
// dividend of zero or more and +1 for a negative one, with the dividend as remainder; the most
// negative dividend by -1 gives itself with remainder 0.
quotient_remainder divide_signed_64(int64_t dividend, int64_t divisor) {
    if (divisor == 0) return {dividend < 0 ? 1u : ~uint64_t{0}, static_cast<uint64_t>(dividend)};
    if (dividend == INT64_MIN && divisor == -1) return {static_cast<uint64_t>(dividend), 0};
    return {static_cast<uint64_t>(dividend / divisor), static_cast<uint64_t>(dividend % divisor)};
}

// A zero divisor gives all ones and the dividend.
quotient_remainder divide_unsigned_64(uint64_t dividend, uint64_t divisor) {
    if (divisor == 0) return {~uint64_t{0}, dividend};
    return {dividend / divisor, dividend % divisor};
}

} // namespace

// Shifts by sa, and the variable shifts; SRA and SRAV shift all 64 bits of rt (simple_cases.h).
int op_sll() {
    return sll_case(decoded_instr);
}
int op_srl() {
    return srl_case(decoded_instr);
}
int op_sra() {
    return sra_case(decoded_instr);
}
int op_sllv() {
    return write_rd_32(rt_low() << (rs_low() & 31));
}
int op_srlv() {
    return write_rd_32(rt_low() >> (rs_low() & 31));
}
int op_srav() {
    return write_rd_32(low_half(shift_right_arithmetic(rt_value(), rs_low() & 31)));
}

int op_dsll() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rt_value() << decoded_instr.sa);
}
int op_dsrl() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rt_value() >> decoded_instr.sa);
}
int op_dsra() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(shift_right_arithmetic(rt_value(), decoded_instr.sa));
}
int op_dsll32() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rt_value() << (decoded_instr.sa + 32));
}
int op_dsrl32() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rt_value() >> (decoded_instr.sa + 32));
}
int op_dsra32() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(shift_right_arithmetic(rt_value(), decoded_instr.sa + 32));
}
int op_dsllv() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rt_value() << (rs_low() & 63));
}
int op_dsrlv() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rt_value() >> (rs_low() & 63));
}
int op_dsrav() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(shift_right_arithmetic(rt_value(), rs_low() & 63));
}

int op_add() {
    return add_32(rs_low(), rt_low(), true, true);
}
int op_addu() {
    return addu_case(decoded_instr);
}
int op_addi() {
    return add_32(rs_low(), low_half(immediate_signed()), true, false);
}
int op_addiu() {
    return addiu_case(decoded_instr);
}
int op_sub() {
    uint32_t difference = rs_low() - rt_low();
    if (sub_overflows_32(rs_low(), rt_low(), difference)) return exception_code::overflow;
    return write_rd_32(difference);
}
int op_subu() {
    return subu_case(decoded_instr);
}
int op_dadd() {
    return add_64(rs_value(), rt_value(), true, true);
}
int op_daddu() {
    return add_64(rs_value(), rt_value(), false, true);
}
int op_daddi() {
    return add_64(rs_value(), immediate_signed(), true, false);
}
int op_daddiu() {
    return add_64(rs_value(), immediate_signed(), false, false);
}
int op_dsub() {
    if (doubleword_reserved()) return reserved_instruction();
    uint64_t difference = rs_value() - rt_value();
    if (sub_overflows_64(rs_value(), rt_value(), difference)) return exception_code::overflow;
    return write_rd(difference);
}
int op_dsubu() {
    if (doubleword_reserved()) return reserved_instruction();
    return write_rd(rs_value() - rt_value());
}

int op_slt() {
    return slt_case(decoded_instr);
}
int op_sltu() {
    return sltu_case(decoded_instr);
}
int op_slti() {
    return slti_case(decoded_instr);
}
int op_sltiu() {
    return sltiu_case(decoded_instr);
}

int op_and() {
    return and_case(decoded_instr);
}
int op_or() {
    return or_case(decoded_instr);
}
int op_xor() {
    return xor_case(decoded_instr);
}
int op_nor() {
    return nor_case(decoded_instr);
}
int op_andi() {
    return andi_case(decoded_instr);
}
int op_ori() {
    return ori_case(decoded_instr);
}
int op_xori() {
    return xori_case(decoded_instr);
}
int op_lui() {
    return lui_case(decoded_instr);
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

// Both 32-bit multiplies sign-extend each half of the product into HI and LO.
int op_mult() {
    int64_t product = int64_t{static_cast<int32_t>(rs_low())} * int64_t{static_cast<int32_t>(rt_low())};
    uint64_t bits = static_cast<uint64_t>(product);
    return write_hi_lo(sign_extend_32(high_half(bits)), sign_extend_32(low_half(bits)));
}
int op_multu() {
    uint64_t product = uint64_t{rs_low()} * rt_low();
    return write_hi_lo(sign_extend_32(high_half(product)), sign_extend_32(low_half(product)));
}
int op_dmult() {
    if (doubleword_reserved()) return reserved_instruction();
    product_128 product = multiply_signed_64(rs_value(), rt_value());
    return write_hi_lo(product.high, product.low);
}
int op_dmultu() {
    if (doubleword_reserved()) return reserved_instruction();
    product_128 product = multiply_unsigned_64(rs_value(), rt_value());
    return write_hi_lo(product.high, product.low);
}

// The 32-bit divisions work on the sign-extended low halves and sign-extend both results.
int op_div() {
    int64_t dividend = static_cast<int32_t>(rs_low());
    int64_t divisor = static_cast<int32_t>(rt_low());
    quotient_remainder result = divide_signed_64(dividend, divisor);
    // INT32_MIN / -1 fits in 64 bits; its low word wraps to INT32_MIN as the hardware's does.
    return write_hi_lo(sign_extend_32(low_half(result.remainder)), sign_extend_32(low_half(result.quotient)));
}
int op_divu() {
    quotient_remainder result = divide_unsigned_64(rs_low(), rt_low());
    return write_hi_lo(sign_extend_32(low_half(result.remainder)), sign_extend_32(low_half(result.quotient)));
}
int op_ddiv() {
    if (doubleword_reserved()) return reserved_instruction();
    quotient_remainder result =
        divide_signed_64(static_cast<int64_t>(rs_value()), static_cast<int64_t>(rt_value()));
    return write_hi_lo(result.remainder, result.quotient);
}
int op_ddivu() {
    if (doubleword_reserved()) return reserved_instruction();
    quotient_remainder result = divide_unsigned_64(rs_value(), rt_value());
    return write_hi_lo(result.remainder, result.quotient);
}

} // namespace console_model
