// COP0 and the coprocessor moves on the console model: the bits each COP0 register keeps, what
// MFC0 and DMFC0 read back, the unused numbers, the coprocessor-usable rules, and COP1's moves
// through the Status.FR view.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

namespace op = opcode;

constexpr uint64_t ones = ~uint64_t{0};

constexpr uint32_t dmtc0(unsigned rt, unsigned reg) {
    return encode_cop(op::cop0, cop_rs::dmt, rt, reg);
}
constexpr uint32_t dmfc0(unsigned rt, unsigned reg) {
    return encode_cop(op::cop0, cop_rs::dmf, rt, reg);
}

struct mask_case {
    unsigned reg;
    uint64_t after_mtc0_ones;  // MFC0's view
    uint64_t after_dmtc0_ones; // DMFC0's view
    uint64_t after_mtc0_zero;  // MFC0's view: what no move can clear (the read-only fields keep
                               // their power-on values: BadVPN2 of BadVAddr's all ones, Cause.CE 3)
};

// From the power-on state; a nop first so that Count's half-rate step falls before the move.
uint64_t moved_and_read(uint32_t move, uint32_t read, uint64_t value) {
    clean_console();
    power_on_console_cpu();
    cpu_state.pc = code_address;
    cpu_state.gpr[t0] = value;
    put_code({nop, move, read});
    run(3);
    return cpu_state.gpr[t1];
}

class console_cop0_mask : public testing::TestWithParam<mask_case> {};

TEST_P(console_cop0_mask, keeps_its_bits_and_reads_them_back) {
    const mask_case& c = GetParam();
    EXPECT_EQ(moved_and_read(mtc0(t0, c.reg), mfc0(t1, c.reg), ones), c.after_mtc0_ones);
    EXPECT_EQ(moved_and_read(dmtc0(t0, c.reg), dmfc0(t1, c.reg), ones), c.after_dmtc0_ones);
    EXPECT_EQ(moved_and_read(mtc0(t0, c.reg), mfc0(t1, c.reg), 0), c.after_mtc0_zero);
}

// Random (1) steps every cycle and is read-only; its own tests cover it.
// clang-format off
const mask_case mask_cases[] = {
    {cop0_reg::index,        0xFFFFFFFF8000003Full, 0xFFFFFFFF8000003Full, 0},
    {cop0_reg::entry_lo0,    0x3FFFFFFF,            0x3FFFFFFF,            0},
    {cop0_reg::entry_lo1,    0x3FFFFFFF,            0x3FFFFFFF,            0},
    {cop0_reg::context,      0xFFFFFFFFFFFFFFF0ull, 0xFFFFFFFFFFFFFFF0ull, 0x7FFFF0},
    {cop0_reg::page_mask,    0x01FFE000,            0x01FFE000,            0},
    {cop0_reg::wired,        0x3F,                  0x3F,                  0},
    {7,                      ones,                  ones,                  0},
    {cop0_reg::bad_vaddr,    ones,                  ones,                  ones},
    {cop0_reg::count,        ones,                  ones,                  0},
    {cop0_reg::entry_hi,     0xFFFFFFFFFFFFE0FFull, 0xC00000FFFFFFE0FFull, 0},
    {cop0_reg::compare,      ones,                  ones,                  0},
    {cop0_reg::status,       0xFFFFFFFFFF57FFFFull, 0xFFFFFFFFFF57FFFFull, 0},
    {cop0_reg::cause,        0x30000300,            0x30000300,            0x30000000},
    {cop0_reg::epc,          ones,                  ones,                  0},
    {cop0_reg::prid,         0xB22,                 0xB22,                 0xB22},
    {cop0_reg::config,       0x7F06E46F,            0x7F06E46F,            0x70066460},
    {cop0_reg::ll_addr,      ones,                  ones,                  0},
    {cop0_reg::watch_lo,     0xFFFFFFFFFFFFFFFBull, 0xFFFFFFFFFFFFFFFBull, 0},
    {cop0_reg::watch_hi,     0xF,                   0xF,                   0},
    {cop0_reg::xcontext,     0xFFFFFFFFFFFFFFF0ull, 0xFFFFFFFFFFFFFFF0ull, 0xFFFFFFFFFFFFFFF0ull},
    {21,                     ones,                  ones,                  0},
    {25,                     ones,                  ones,                  0},
    {cop0_reg::parity_error, 0xFF,                  0xFF,                  0},
    {cop0_reg::cache_error,  0,                     0,                     0},
    {cop0_reg::tag_lo,       0x0FFFFFC0,            0x0FFFFFC0,            0},
    {cop0_reg::tag_hi,       0,                     0,                     0},
    {cop0_reg::error_epc,    ones,                  ones,                  0},
    {31,                     ones,                  ones,                  0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(registers, console_cop0_mask, testing::ValuesIn(mask_cases),
                         [](const testing::TestParamInfo<mask_case>& info) {
                             return "register_" + std::to_string(info.param.reg);
                         });

TEST(console_cop0, unused_numbers_read_the_last_value_moved_to_any_register) {
    clean_console();
    cpu_state.gpr[t0] = 0x12345678;
    put_code({mtc0(t0, cop0_reg::compare), mfc0(t1, 22)});
    run(2);
    EXPECT_EQ(cpu_state.gpr[t1], 0x12345678u);
}

TEST(console_cop0, mfc0_sign_extends_the_low_half_of_a_64_bit_register) {
    clean_console();
    cpu_state.gpr[t0] = 0x123456789ABCDEF0ull;
    put_code({dmtc0(t0, cop0_reg::epc), mfc0(t1, cop0_reg::epc), dmfc0(t2, cop0_reg::epc)});
    run(3);
    EXPECT_EQ(cpu_state.gpr[t1], 0xFFFFFFFF9ABCDEF0ull);
    EXPECT_EQ(cpu_state.gpr[t2], 0x123456789ABCDEF0ull);
}

// COP0 is usable in kernel mode, and elsewhere only with CU0; CACHE, the TLB operations and
// ERET are COP0's too.
TEST(console_cop0, outside_kernel_mode_cop0_needs_cu0) {
    constexpr uint32_t words[] = {mfc0(t0, cop0_reg::count), mtc0(t0, cop0_reg::compare),
                                  encode_cop0_operation(cop0_fn::tlbp), encode_cop0_operation(cop0_fn::eret),
                                  encode_immediate(op::cache, 0, 0, 0)};
    constexpr uint32_t user = 2u << status_bits::ksu_shift, supervisor = 1u << status_bits::ksu_shift;
    for (uint32_t mode : {user, supervisor}) {
        for (uint32_t word : words) {
            clean_console();
            map_low_pages_for_user();
            cpu_state.cop0[cop0_reg::status] = mode;
            put_code({word});
            console_outcome outcome = step();
            EXPECT_EQ(outcome.exception, exception_code::coprocessor_unusable) << std::hex << word;
            EXPECT_EQ(cpu_state.cop0[cop0_reg::cause] & cause_bits::ce, 0u);

            clean_console();
            map_low_pages_for_user();
            cpu_state.cop0[cop0_reg::status] = mode | status_bits::cu0;
            put_code({word});
            EXPECT_NE(step().exception, exception_code::coprocessor_unusable) << std::hex << word;
        }
    }
}

TEST(console_cop0, reserved_cop0_encodings_raise_reserved_instruction) {
    constexpr uint32_t words[] = {encode_cop(op::cop0, cop_rs::cf, t0, 0),
                                  encode_cop(op::cop0, cop_rs::bc, 0, 0), encode_cop0_operation(0x00),
                                  encode_cop0_operation(0x3F)};
    for (uint32_t word : words) {
        clean_console();
        put_code({word});
        EXPECT_EQ(step().exception, exception_code::reserved_instruction) << std::hex << word;
    }
}

constexpr uint32_t cop1_move(unsigned rs, unsigned rt, unsigned fs) {
    return encode_cop(op::cop1, rs, rt, fs);
}

TEST(console_cop1, moves_see_thirty_two_registers_with_fr_set) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::cu1 | status_bits::fr;
    cpu_state.gpr[t0] = 0x80000001;
    cpu_state.gpr[t1] = 0x1122334455667788ull;
    cpu_state.fpr[3] = 0xAAAAAAAA00000000ull;
    put_code({cop1_move(cop_rs::mt, t0, 3), cop1_move(cop_rs::mf, t2, 3), cop1_move(cop_rs::dmt, t1, 5),
              cop1_move(cop_rs::dmf, t3, 5)});
    run(4);
    EXPECT_EQ(cpu_state.fpr[3], 0xAAAAAAAA80000001ull);
    EXPECT_EQ(cpu_state.gpr[t2], 0xFFFFFFFF80000001ull) << "MFC1 sign-extends";
    EXPECT_EQ(cpu_state.fpr[5], 0x1122334455667788ull);
    EXPECT_EQ(cpu_state.gpr[t3], 0x1122334455667788ull);
}

TEST(console_cop1, moves_pair_the_registers_with_fr_clear) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::cu1;
    cpu_state.gpr[t0] = 0x11111111;
    cpu_state.gpr[t1] = 0x2222222233333333ull;
    put_code({cop1_move(cop_rs::mt, t0, 1), cop1_move(cop_rs::dmt, t1, 5), cop1_move(cop_rs::mf, t2, 5)});
    run(3);
    EXPECT_EQ(cpu_state.fpr[0], 0x1111111100000000ull) << "f1 is the high half of f0";
    EXPECT_EQ(cpu_state.fpr[4], 0x2222222233333333ull) << "a 64-bit move to f5 reaches f4";
    EXPECT_EQ(cpu_state.gpr[t2], 0x22222222u);
}

TEST(console_cop1, control_registers_are_the_revision_and_fcr31) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::cu1;
    console_cpu.fcr31 = 0x01000800;
    put_code({cop1_move(cop_rs::cf, t0, 0), cop1_move(cop_rs::cf, t1, 31), cop1_move(cop_rs::cf, t2, 5),
              cop1_move(cop_rs::ct, t0, 5)});
    run(4);
    EXPECT_EQ(cpu_state.gpr[t0], 0x00000A00u);
    EXPECT_EQ(cpu_state.gpr[t1], 0x01000800u);
    EXPECT_EQ(cpu_state.gpr[t2], 0u);
    EXPECT_EQ(console_cpu.fcr31, 0x01000800u) << "CTC1 to another number changes nothing";
}

TEST(console_cop1, reserved_formats_below_the_operations_raise_reserved_instruction) {
    for (unsigned rs : {3u, 7u, 9u, 15u}) {
        clean_console();
        cpu_state.cop0[cop0_reg::status] = status_bits::cu1;
        put_code({cop1_move(rs, t0, 0)});
        EXPECT_EQ(step().exception, exception_code::reserved_instruction) << rs;
    }
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::cu1;
    put_code({encode_immediate(op::cop1, cop_rs::bc, 4, 0)});
    EXPECT_EQ(step().exception, exception_code::reserved_instruction) << "BC1 with rt 4";
}

// The floating-point exception leaves FCR31 as the unit wrote it, once taken.
TEST(console_cop1, a_floating_point_exception_keeps_the_units_fcr31) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::cu1;
    console_cpu.fcr31 = 0x1F << 7; // every enable
    put_code({encode_register_form(op::cop1, cop1_fmt::s, 0, 0, 0, cop1_fn::div)});
    EXPECT_EQ(step().exception, exception_code::floating_point);
    EXPECT_NE(console_cpu.fcr31 & (0x3F << 12), 0u) << "a cause bit is set";
}

TEST(console_cop2, is_unusable_without_cu2_and_reserved_with_it) {
    constexpr uint32_t words[] = {encode_cop(op::cop2, cop_rs::mt, t0, 0),
                                  encode_immediate(op::lwc2, 0, 0, 0), encode_immediate(op::sdc2, 0, 0, 0)};
    for (uint32_t word : words) {
        clean_console();
        put_code({word});
        EXPECT_EQ(step().exception, exception_code::coprocessor_unusable) << std::hex << word;
        EXPECT_EQ((cpu_state.cop0[cop0_reg::cause] & cause_bits::ce) >> cause_bits::ce_shift, 2u);
        clean_console();
        cpu_state.cop0[cop0_reg::status] = status_bits::cu2;
        put_code({word});
        EXPECT_EQ(step().exception, exception_code::reserved_instruction) << std::hex << word;
    }
}

} // namespace
