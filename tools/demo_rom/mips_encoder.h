// A small MIPS encoder: one function per instruction form, so the demo image and the tests'
// fixtures are written as readable instructions instead of hand-assembled hex.
// Every function is constexpr and masks its fields, so a wrong argument can never spill into a
// neighbouring field.
#pragma once
#include <cstdint>

namespace mips {

// General registers by their usual names (r0 is "zero" here, as assemblers spell it).
// clang-format off
enum gpr : uint32_t {
    zero, at, v0, v1, a0, a1, a2, a3, // 0
    t0,   t1, t2, t3, t4, t5, t6, t7, // 8
    s0,   s1, s2, s3, s4, s5, s6, s7, // 16
    t8,   t9, k0, k1, gp, sp, s8, ra, // 24
};
// clang-format on

// The coprocessor-0 registers the demo and the tests write.
enum cop0 : uint32_t { cop0_count = 9, cop0_compare = 11, cop0_status = 12, cop0_cause = 13 };

// The three instruction formats.
constexpr uint32_t r_form(uint32_t op, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t funct) {
    return (op & 63u) << 26 | (rs & 31u) << 21 | (rt & 31u) << 16 | (rd & 31u) << 11 | (sa & 31u) << 6 |
           (funct & 63u);
}
constexpr uint32_t i_form(uint32_t op, uint32_t rs, uint32_t rt, uint32_t immediate) {
    return (op & 63u) << 26 | (rs & 31u) << 21 | (rt & 31u) << 16 | (immediate & 0xFFFFu);
}
constexpr uint32_t j_form(uint32_t op, uint32_t target) {
    return (op & 63u) << 26 | (target & 0x3FFFFFFu);
}

// The 16-bit offset of a BEQ or BNE at branch_address that lands on target_address: counted in
// words from the delay slot.
constexpr uint32_t branch_offset(uint32_t branch_address, uint32_t target_address) {
    return ((target_address - (branch_address + 4u)) >> 2) & 0xFFFFu;
}

// The 26-bit index of a J or JAL to target_address (its upper four bits are dropped).
constexpr uint32_t jump_index(uint32_t target_address) {
    return (target_address >> 2) & 0x3FFFFFFu;
}

// SPECIAL, shifts by a constant: rd = rt shifted by sa.
constexpr uint32_t special_shift(uint32_t funct, uint32_t rd, uint32_t rt, uint32_t sa) {
    return r_form(0, 0, rt, rd, sa, funct);
}
// SPECIAL, register operands: rd = rs op rt (a variable shift: rd = rt shifted by rs).
constexpr uint32_t special_rd_rs_rt(uint32_t funct, uint32_t rd, uint32_t rs, uint32_t rt) {
    return r_form(0, rs, rt, rd, 0, funct);
}
// SPECIAL, multiply and divide: hi and lo from rs and rt.
constexpr uint32_t special_rs_rt(uint32_t funct, uint32_t rs, uint32_t rt) {
    return r_form(0, rs, rt, 0, 0, funct);
}

constexpr uint32_t nop() {
    return 0;
}
constexpr uint32_t sll(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(0, rd, rt, sa);
}
constexpr uint32_t srl(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(2, rd, rt, sa);
}
constexpr uint32_t sra(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(3, rd, rt, sa);
}
constexpr uint32_t dsll(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(56, rd, rt, sa);
}
constexpr uint32_t dsrl(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(58, rd, rt, sa);
}
constexpr uint32_t dsra(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(59, rd, rt, sa);
}
constexpr uint32_t dsll32(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(60, rd, rt, sa);
}
constexpr uint32_t dsrl32(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(62, rd, rt, sa);
}
constexpr uint32_t dsra32(uint32_t rd, uint32_t rt, uint32_t sa) {
    return special_shift(63, rd, rt, sa);
}

constexpr uint32_t sllv(uint32_t rd, uint32_t rt, uint32_t rs) {
    return special_rd_rs_rt(4, rd, rs, rt);
}
constexpr uint32_t srlv(uint32_t rd, uint32_t rt, uint32_t rs) {
    return special_rd_rs_rt(6, rd, rs, rt);
}
constexpr uint32_t srav(uint32_t rd, uint32_t rt, uint32_t rs) {
    return special_rd_rs_rt(7, rd, rs, rt);
}
constexpr uint32_t dsllv(uint32_t rd, uint32_t rt, uint32_t rs) {
    return special_rd_rs_rt(20, rd, rs, rt);
}
constexpr uint32_t dsrlv(uint32_t rd, uint32_t rt, uint32_t rs) {
    return special_rd_rs_rt(22, rd, rs, rt);
}
constexpr uint32_t dsrav(uint32_t rd, uint32_t rt, uint32_t rs) {
    return special_rd_rs_rt(23, rd, rs, rt);
}

constexpr uint32_t add(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(32, rd, rs, rt);
}
constexpr uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(33, rd, rs, rt);
}
constexpr uint32_t sub(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(34, rd, rs, rt);
}
constexpr uint32_t subu(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(35, rd, rs, rt);
}
constexpr uint32_t and_(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(36, rd, rs, rt);
}
constexpr uint32_t or_(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(37, rd, rs, rt);
}
constexpr uint32_t xor_(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(38, rd, rs, rt);
}
constexpr uint32_t nor(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(39, rd, rs, rt);
}
constexpr uint32_t slt(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(42, rd, rs, rt);
}
constexpr uint32_t sltu(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(43, rd, rs, rt);
}
constexpr uint32_t dadd(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(44, rd, rs, rt);
}
constexpr uint32_t daddu(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(45, rd, rs, rt);
}
constexpr uint32_t dsub(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(46, rd, rs, rt);
}
constexpr uint32_t dsubu(uint32_t rd, uint32_t rs, uint32_t rt) {
    return special_rd_rs_rt(47, rd, rs, rt);
}

constexpr uint32_t mfhi(uint32_t rd) {
    return special_rd_rs_rt(16, rd, 0, 0);
}
constexpr uint32_t mthi(uint32_t rs) {
    return special_rd_rs_rt(17, 0, rs, 0);
}
constexpr uint32_t mflo(uint32_t rd) {
    return special_rd_rs_rt(18, rd, 0, 0);
}
constexpr uint32_t mtlo(uint32_t rs) {
    return special_rd_rs_rt(19, 0, rs, 0);
}
constexpr uint32_t mult(uint32_t rs, uint32_t rt) {
    return special_rs_rt(24, rs, rt);
}
constexpr uint32_t multu(uint32_t rs, uint32_t rt) {
    return special_rs_rt(25, rs, rt);
}
constexpr uint32_t div(uint32_t rs, uint32_t rt) {
    return special_rs_rt(26, rs, rt);
}
constexpr uint32_t divu(uint32_t rs, uint32_t rt) {
    return special_rs_rt(27, rs, rt);
}
constexpr uint32_t ddiv(uint32_t rs, uint32_t rt) {
    return special_rs_rt(30, rs, rt);
}
constexpr uint32_t ddivu(uint32_t rs, uint32_t rt) {
    return special_rs_rt(31, rs, rt);
}

constexpr uint32_t jr(uint32_t rs) {
    return special_rd_rs_rt(8, 0, rs, 0);
}
constexpr uint32_t jalr(uint32_t rd, uint32_t rs) {
    return special_rd_rs_rt(9, rd, rs, 0);
}

// SYSCALL and BREAK carry a code in bits 6 to 25; the interpreter reads none of it.
constexpr uint32_t syscall(uint32_t code = 0) {
    return (code & 0xFFFFFu) << 6 | 12u;
}
constexpr uint32_t break_(uint32_t code = 0) {
    return (code & 0xFFFFFu) << 6 | 13u;
}
constexpr uint32_t sync() {
    return 15u;
}

// Immediate forms: rt = rs op immediate.
constexpr uint32_t addi(uint32_t rt, uint32_t rs, uint32_t immediate) {
    return i_form(8, rs, rt, immediate);
}
constexpr uint32_t addiu(uint32_t rt, uint32_t rs, uint32_t immediate) {
    return i_form(9, rs, rt, immediate);
}
constexpr uint32_t andi(uint32_t rt, uint32_t rs, uint32_t immediate) {
    return i_form(12, rs, rt, immediate);
}
constexpr uint32_t ori(uint32_t rt, uint32_t rs, uint32_t immediate) {
    return i_form(13, rs, rt, immediate);
}
constexpr uint32_t lui(uint32_t rt, uint32_t immediate) {
    return i_form(15, 0, rt, immediate);
}

// Loads and stores: rt and offset(base).
constexpr uint32_t lb(uint32_t rt, uint32_t offset, uint32_t base) {
    return i_form(32, base, rt, offset);
}
constexpr uint32_t lbu(uint32_t rt, uint32_t offset, uint32_t base) {
    return i_form(36, base, rt, offset);
}
constexpr uint32_t lw(uint32_t rt, uint32_t offset, uint32_t base) {
    return i_form(35, base, rt, offset);
}
constexpr uint32_t ld(uint32_t rt, uint32_t offset, uint32_t base) {
    return i_form(55, base, rt, offset);
}
constexpr uint32_t sw(uint32_t rt, uint32_t offset, uint32_t base) {
    return i_form(43, base, rt, offset);
}
constexpr uint32_t cache(uint32_t operation, uint32_t offset, uint32_t base) {
    return i_form(47, base, operation, offset);
}

// Branches take the raw 16-bit offset (see branch_offset), jumps the 26-bit index (jump_index).
constexpr uint32_t beq(uint32_t rs, uint32_t rt, uint32_t offset) {
    return i_form(4, rs, rt, offset);
}
constexpr uint32_t bne(uint32_t rs, uint32_t rt, uint32_t offset) {
    return i_form(5, rs, rt, offset);
}
constexpr uint32_t j(uint32_t index) {
    return j_form(2, index);
}
constexpr uint32_t jal(uint32_t index) {
    return j_form(3, index);
}

// Coprocessors: MTC0 copies rt into cop0 register rd; ABS reads fs and writes fd. ABS.D uses the
// format 20 that the interpreter and the disassembler take for it (an assembler would write 17).
constexpr uint32_t mtc0(uint32_t rt, uint32_t rd) {
    return r_form(16, 4, rt, rd, 0, 0);
}
constexpr uint32_t abs_s(uint32_t fd, uint32_t fs) {
    return r_form(17, 16, 0, fs, fd, 5);
}
constexpr uint32_t abs_d(uint32_t fd, uint32_t fs) {
    return r_form(17, 20, 0, fs, fd, 5);
}

} // namespace mips
