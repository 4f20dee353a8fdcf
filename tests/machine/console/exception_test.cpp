// How the console model takes exceptions: EPC, Cause (ExcCode, BD in a delay slot, CE),
// BadVAddr, Status.EXL and the vector, for every kind and both settings of Status.BEV; EXL
// already set; ERET; interrupts; the timers; the stop_before contract; and the fetch's faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "console_fixture.h"
#include "machine/decode.h"

namespace {

namespace op = opcode;
namespace sp = special_fn;

enum vector_kind { general, refill, xtlb_refill };

uint32_t vector_address(vector_kind kind, bool bev) {
    constexpr uint32_t offsets[] = {0x180, 0x000, 0x080};
    return (bev ? 0xBFC00200u : 0x80000000u) + offsets[kind];
}

struct exception_case {
    const char* label;
    uint32_t word;
    void (*prepare)();
    uint8_t code;
    vector_kind vector = general;
    bool sets_bad_vaddr = false;
    uint64_t bad_vaddr = 0;
    uint8_t coprocessor = 0;
    bool user = false; // runs in user mode from the low pages
};

void no_preparation() {}
void overflowing_operands() {
    cpu_state.gpr[t0] = 0x7FFFFFFF;
    cpu_state.gpr[t1] = 1;
}
void data_base() {
    cpu_state.gpr[t0] = data_kseg0;
}
void unmapped_base() {
    cpu_state.gpr[t0] = 0x10000000;
}
void unmapped_base_64() {
    cpu_state.gpr[t0] = 0x10000000;
    cpu_state.cop0[cop0_reg::status] |= status_bits::kx;
}
void clean_page_at_zero() {
    constexpr uint64_t valid_global = 0x3;
    console_cpu.tlb[0] = {0, 0, valid_global, valid_global};
}
void watched_data() {
    cpu_state.gpr[t0] = data_kseg0;
    cpu_state.cop0[cop0_reg::watch_lo] = data_physical | 2;
}
void fpu_with_every_enable() {
    cpu_state.cop0[cop0_reg::status] |= status_bits::cu1;
    console_cpu.fcr31 = 0x1F << 7;
}

constexpr uint32_t load_word = encode_immediate(op::lw, t0, t1, 0);
constexpr uint32_t store_word = encode_immediate(op::sw, t0, t1, 0);

// clang-format off
const exception_case exception_cases[] = {
    {"syscall", encode_special(0, 0, 0, 0, sp::syscall), no_preparation, exception_code::syscall},
    {"breakpoint", encode_special(0, 0, 0, 0, sp::break_), no_preparation, exception_code::breakpoint},
    {"reserved_instruction", encode_special(0, 0, 0, 0, 0x01), no_preparation, exception_code::reserved_instruction},
    {"overflow", encode_special(t0, t1, t2, 0, sp::add), overflowing_operands, exception_code::overflow},
    {"trap", encode_special(0, 0, 0, 0, sp::teq), no_preparation, exception_code::trap},
    {"cop1_unusable", encode_cop(op::cop1, cop_rs::mf, t0, 0), no_preparation, exception_code::coprocessor_unusable, general, false, 0, 1},
    {"cop2_unusable", encode_cop(op::cop2, cop_rs::mf, t0, 0), no_preparation, exception_code::coprocessor_unusable, general, false, 0, 2},
    {"cop0_unusable_in_user_mode", mfc0(t0, cop0_reg::count), no_preparation, exception_code::coprocessor_unusable, general, false, 0, 0, true},
    {"misaligned_load", encode_immediate(op::lw, t0, t1, 1), data_base, exception_code::address_load, general, true, data_kseg0 + 1},
    {"misaligned_store", encode_immediate(op::sh, t0, t1, 3), data_base, exception_code::address_store, general, true, data_kseg0 + 3},
    {"kernel_address_from_user_mode", load_word, data_base, exception_code::address_load, general, true, data_kseg0, 0, true},
    {"tlb_load_miss", load_word, unmapped_base, exception_code::tlb_load, refill, true, 0x10000000},
    {"tlb_store_miss", store_word, unmapped_base, exception_code::tlb_store, refill, true, 0x10000000},
    {"tlb_miss_in_64_bit_space", load_word, unmapped_base_64, exception_code::tlb_load, xtlb_refill, true, 0x10000000},
    {"tlb_load_invalid", load_word, no_preparation, exception_code::tlb_load, general, true, 0},
    {"tlb_store_invalid", store_word, no_preparation, exception_code::tlb_store, general, true, 0},
    {"tlb_modified", store_word, clean_page_at_zero, exception_code::tlb_modified, general, true, 0},
    {"watch", load_word, watched_data, exception_code::watch},
    {"floating_point", encode_register_form(op::cop1, cop1_fmt::s, 0, 0, 0, cop1_fn::div), fpu_with_every_enable, exception_code::floating_point},
};
// clang-format on

using exception_param = std::tuple<exception_case, bool, bool>; // case, BEV, in a delay slot

class console_exception : public testing::TestWithParam<exception_param> {};

TEST_P(console_exception, sets_epc_cause_badvaddr_exl_and_the_vector) {
    const auto& [c, bev, in_slot] = GetParam();
    clean_console();
    uint32_t base = code_address;
    if (c.user) {
        map_low_pages_for_user();
        cpu_state.cop0[cop0_reg::status] = 2u << status_bits::ksu_shift;
        base = user_code_address;
    }
    c.prepare();
    if (bev) cpu_state.cop0[cop0_reg::status] |= status_bits::bev;
    uint32_t status_before = low_half(cpu_state.cop0[cop0_reg::status]);
    if (in_slot) {
        put_code({encode_immediate(op::beq, 0, 0, 7), c.word});
        ASSERT_EQ(step().kind, console_carried_out);
    } else {
        put_code({c.word});
    }
    console_outcome outcome = step();
    uint32_t at = base + (in_slot ? 4 : 0);
    char text[80];
    std::snprintf(text, sizeof text, "exception %u (%s) taken at 0x%08X", unsigned{c.code},
                  exception_code_names[c.code], at);
    EXPECT_EQ(outcome_text(outcome), text);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(base));
    uint64_t cause = cpu_state.cop0[cop0_reg::cause];
    EXPECT_EQ((cause & cause_bits::exc_code) >> cause_bits::exc_code_shift, c.code);
    EXPECT_EQ((cause & cause_bits::bd) != 0, in_slot);
    EXPECT_EQ((cause & cause_bits::ce) >> cause_bits::ce_shift, c.coprocessor);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::bad_vaddr], c.sets_bad_vaddr ? c.bad_vaddr : 0);
    EXPECT_EQ(low_half(cpu_state.cop0[cop0_reg::status]), status_before | status_bits::exl);
    EXPECT_EQ(cpu_state.pc, vector_address(c.vector, bev));
    EXPECT_EQ(cpu_state.delay_slot_pending, 0);
}

std::string exception_param_name(const testing::TestParamInfo<exception_param>& info) {
    const auto& [c, bev, in_slot] = info.param;
    return std::string(c.label) + (bev ? "_bev" : "") + (in_slot ? "_in_delay_slot" : "");
}

INSTANTIATE_TEST_SUITE_P(kinds, console_exception,
                         testing::Combine(testing::ValuesIn(exception_cases), testing::Bool(),
                                          testing::Bool()),
                         exception_param_name);

// Inside a handler, a second exception keeps EPC and BD for the first one's return, and a TLB miss
// goes to the general vector, not the refill one.
TEST(console_exception_nesting, with_exl_set_epc_and_bd_stay_and_a_miss_takes_the_general_vector) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::exl;
    cpu_state.cop0[cop0_reg::epc] = 0x1234;
    cpu_state.cop0[cop0_reg::cause] = cause_bits::bd;
    unmapped_base();
    put_code({load_word});
    console_outcome outcome = step();
    EXPECT_EQ(outcome.exception, exception_code::tlb_load);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], 0x1234u);
    EXPECT_NE(cpu_state.cop0[cop0_reg::cause] & cause_bits::bd, 0u);
    EXPECT_EQ(cpu_state.pc, 0x80000180u);
}

TEST(console_exception_tlb, a_tlb_fault_fills_context_xcontext_and_entry_hi) {
    clean_console();
    cpu_state.cop0[cop0_reg::context] = 0xFFFFFFFFFF800000ull | 0x7FFFF0; // PTEBase, old BadVPN2
    cpu_state.cop0[cop0_reg::xcontext] = 0xFFFFFFFE00000000ull;
    cpu_state.cop0[cop0_reg::entry_hi] = 0x42; // ASID stays
    cpu_state.gpr[t0] = 0xFFFFFFFFC0346000ull; // ksseg, unmapped
    put_code({encode_immediate(op::lw, t0, t1, 0x120)});
    EXPECT_EQ(step().exception, exception_code::tlb_load);
    constexpr uint64_t address = 0xFFFFFFFFC0346120ull;
    EXPECT_EQ(cpu_state.cop0[cop0_reg::bad_vaddr], address);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::context], 0xFFFFFFFFFF800000ull | ((0xC0346120ull >> 13) << 4));
    EXPECT_EQ(cpu_state.cop0[cop0_reg::xcontext],
              0xFFFFFFFE00000000ull | (3ull << 31) | (((address >> 13) & 0x7FFFFFF) << 4));
    EXPECT_EQ(cpu_state.cop0[cop0_reg::entry_hi], 0xC00000FFC0346000ull | 0x42);
}

TEST(console_eret, returns_to_epc_and_clears_exl_with_no_delay_slot) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::exl | status_bits::ie;
    cpu_state.cop0[cop0_reg::epc] = sign_extend_32(code_address + 0x40);
    console_cpu.ll_bit = 1;
    put_code({encode_cop0_operation(cop0_fn::eret), encode_immediate(op::addiu, t3, t3, 1)});
    ASSERT_EQ(step().kind, console_carried_out);
    EXPECT_EQ(cpu_state.pc, code_address + 0x40);
    EXPECT_EQ(cpu_state.delay_slot_pending, 0);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::status], status_bits::ie);
    EXPECT_EQ(console_cpu.ll_bit, 0);
    step();
    EXPECT_EQ(cpu_state.gpr[t3], 0u) << "the word after ERET did not run";
}

TEST(console_eret, with_erl_set_returns_to_error_epc_and_clears_only_erl) {
    clean_console();
    cpu_state.cop0[cop0_reg::status] = status_bits::erl | status_bits::exl;
    cpu_state.cop0[cop0_reg::epc] = sign_extend_32(code_address + 0x40);
    cpu_state.cop0[cop0_reg::error_epc] = sign_extend_32(code_address + 0x80);
    put_code({encode_cop0_operation(cop0_fn::eret)});
    step();
    EXPECT_EQ(cpu_state.pc, code_address + 0x80);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::status], status_bits::exl);
}

// The interrupt is taken before the instruction, at it: EPC is that instruction (its branch in a
// delay slot).
TEST(console_interrupt, is_taken_at_the_instruction_about_to_run_when_enabled) {
    clean_console();
    constexpr uint32_t ip0 = 1u << 8;
    cpu_state.cop0[cop0_reg::status] = status_bits::ie | ip0;
    cpu_state.gpr[t0] = ip0;
    put_code({encode_immediate(op::beq, 0, 0, 7), mtc0(t0, cop0_reg::cause),
              encode_immediate(op::addiu, t3, t3, 1)});
    EXPECT_EQ(step().kind, console_carried_out); // the branch
    EXPECT_EQ(step().kind, console_carried_out); // its slot raises the software interrupt IP0
    console_outcome outcome = step();
    EXPECT_EQ(outcome.kind, console_exception_taken);
    EXPECT_EQ(outcome.exception, exception_code::interrupt);
    EXPECT_EQ(outcome.address, code_address + 32);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(code_address + 32));
    EXPECT_EQ(cpu_state.pc, 0x80000180u);
    EXPECT_EQ(cpu_state.gpr[t3], 0u);
}

TEST(console_interrupt, in_a_delay_slot_reports_the_branch_with_bd) {
    clean_console();
    set_console_interrupt_line(2, true);
    put_code({encode_immediate(op::beq, 0, 0, 7), nop});
    step();
    cpu_state.cop0[cop0_reg::status] = status_bits::ie | (1u << 10); // IM2
    console_outcome outcome = step();
    EXPECT_EQ(outcome.exception, exception_code::interrupt);
    EXPECT_EQ(outcome.address, code_address + 4);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(code_address));
    EXPECT_NE(cpu_state.cop0[cop0_reg::cause] & cause_bits::bd, 0u);
}

TEST(console_interrupt, is_held_off_by_ie_exl_erl_and_the_mask) {
    constexpr uint32_t ip3_line = 3, im3 = 1u << 11;
    const uint32_t held[] = {im3, status_bits::ie, status_bits::ie | im3 | status_bits::exl,
                             status_bits::ie | im3 | status_bits::erl, status_bits::ie | (1u << 12)};
    for (uint32_t status : held) {
        clean_console();
        set_console_interrupt_line(ip3_line, true);
        cpu_state.cop0[cop0_reg::status] = status;
        put_code({nop});
        EXPECT_EQ(step().kind, console_carried_out) << std::hex << status;
    }
    clean_console();
    set_console_interrupt_line(ip3_line, true);
    set_console_interrupt_line(ip3_line, false);
    set_console_interrupt_line(7, true); // the timer's line is not an external one
    cpu_state.cop0[cop0_reg::status] = status_bits::ie | status_bits::im;
    put_code({nop});
    EXPECT_EQ(step().kind, console_carried_out);
}

TEST(console_timer, count_runs_at_half_rate_and_compare_raises_ip7) {
    clean_console();
    cpu_state.cop0[cop0_reg::compare] = 3;
    put_code({nop, nop, nop, nop, nop, nop, nop, nop});
    run(5);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::count], 2u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::cause] & cause_bits::ip7, 0u);
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::count], 3u);
    EXPECT_NE(cpu_state.cop0[cop0_reg::cause] & cause_bits::ip7, 0u);
    run(2);
    EXPECT_NE(cpu_state.cop0[cop0_reg::cause] & cause_bits::ip7, 0u) << "IP7 stays until Compare is written";
}

TEST(console_timer, writing_compare_clears_ip7_and_the_timer_interrupt_is_taken_when_enabled) {
    clean_console();
    cpu_state.cop0[cop0_reg::cause] = cause_bits::ip7;
    cpu_state.gpr[t0] = 100;
    put_code({mtc0(t0, cop0_reg::compare)});
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::cause] & cause_bits::ip7, 0u);

    clean_console();
    cpu_state.cop0[cop0_reg::count] = 0xFFFFFFFFu;
    console_cpu.count_phase = 1;
    cpu_state.cop0[cop0_reg::status] = status_bits::ie | (1u << 15);
    put_code({nop});
    console_outcome outcome = step(); // Count wraps to 0 = Compare
    EXPECT_EQ(cpu_state.cop0[cop0_reg::count], 0u);
    EXPECT_EQ(outcome.exception, exception_code::interrupt);
    EXPECT_EQ(outcome.kind, console_exception_taken);
}

TEST(console_random, steps_down_to_wired_then_starts_again_at_31) {
    clean_console();
    cpu_state.gpr[t0] = 29;
    put_code({mtc0(t0, cop0_reg::wired), nop, nop, nop, nop});
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 31u) << "a write to Wired sets Random to 31";
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 30u);
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 29u);
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 31u);
}

TEST(console_random, with_wired_above_31_runs_through_the_six_bit_field) {
    clean_console();
    cpu_state.cop0[cop0_reg::wired] = 40;
    cpu_state.cop0[cop0_reg::random] = 0;
    put_code({nop, nop});
    step();
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 63u);
}

// An exception the caller stops before leaves everything as it was, Count's phase and Random
// included; running the pass again raises it again, and without the stop it is taken.
struct stop_case {
    const char* label;
    std::vector<uint32_t> code;
    void (*prepare)();
    uint8_t code_raised;
    unsigned passes_before = 0; // carried out before the pass that raises it
};

void software_interrupt() {
    cpu_state.cop0[cop0_reg::status] = status_bits::ie | (1u << 9);
    cpu_state.cop0[cop0_reg::cause] = 1u << 9;
}
void store_base() {
    cpu_state.gpr[t0] = data_kseg0 + 2;
    cpu_state.gpr[t1] = 0x55;
}

class console_stop_before : public testing::TestWithParam<stop_case> {};

TEST_P(console_stop_before, changes_nothing_and_the_exception_comes_again) {
    const stop_case& c = GetParam();
    clean_console();
    c.prepare();
    cpu_state.cop0[cop0_reg::count] = 7;
    cpu_state.cop0[cop0_reg::random] = 12;
    console_cpu.count_phase = 1;
    for (size_t n = 0; n < c.code.size(); ++n)
        put_words(code_physical + 4 * n, {c.code[n]});
    for (unsigned n = 0; n < c.passes_before; ++n)
        ASSERT_EQ(step().kind, console_carried_out);
    uint32_t address = console_fetch();
    console_snapshot before = take_snapshot();
    console_outcome outcome = console_execute(bit_of(c.code_raised));
    EXPECT_EQ(outcome.kind, console_stopped_before_exception);
    EXPECT_EQ(outcome.exception, c.code_raised);
    EXPECT_EQ(outcome.address, address);
    char text[80];
    std::snprintf(text, sizeof text, "stopped before exception %u (%s) at 0x%08X", unsigned{c.code_raised},
                  exception_code_names[c.code_raised], address);
    EXPECT_EQ(outcome_text(outcome), text);
    expect_same_state(before);

    // Run again without a new fetch (nothing has changed, so the fetched word still stands);
    // stopping before other kinds does not stop this one.
    outcome = console_execute(~bit_of(c.code_raised));
    EXPECT_EQ(outcome.kind, console_exception_taken);
    EXPECT_EQ(outcome.exception, c.code_raised);
    EXPECT_EQ(outcome.address, address);
}

// clang-format off
const stop_case stop_cases[] = {
    {"interrupt", {nop}, software_interrupt, exception_code::interrupt},
    {"fetch_tlb_miss", {encode_special(t0, 0, 0, 0, sp::jr), nop}, [] { cpu_state.gpr[t0] = 0x10000000; }, exception_code::tlb_load, 2},
    {"misaligned_store_in_a_delay_slot", {encode_immediate(op::beq, 0, 0, 7), store_word}, store_base, exception_code::address_store, 1},
    {"overflow", {encode_special(t0, t1, t2, 0, sp::add)}, overflowing_operands, exception_code::overflow},
    {"breakpoint", {encode_special(0, 0, 0, 0, sp::break_)}, no_preparation, exception_code::breakpoint},
    {"cop1_unusable", {encode_cop(op::cop1, cop_rs::mt, t0, 0)}, no_preparation, exception_code::coprocessor_unusable},
    {"floating_point", {encode_register_form(op::cop1, cop1_fmt::s, 0, 0, 0, cop1_fn::div)}, fpu_with_every_enable, exception_code::floating_point},
    {"jal_link_then_fault", {encode_special(t0, 0, ra, 0, sp::jalr), nop}, [] { cpu_state.gpr[t0] = 0xFFFFFFFF80000003ull; }, exception_code::address_load, 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(kinds, console_stop_before, testing::ValuesIn(stop_cases), instruction_case_label{});

TEST(console_fetch, a_fetch_fault_is_recorded_with_word_zero_and_taken_by_the_execute_half) {
    clean_console();
    cpu_state.pc = 0x00400000; // kuseg: no TLB entry
    decoded_instr.word = 0xFFFFFFFF;
    cpu_registers registers_before = cpu_state;
    uint32_t address = console_fetch();
    EXPECT_EQ(address, 0x00400000u);
    EXPECT_EQ(decoded_instr.word, 0u);
    EXPECT_EQ(std::memcmp(&cpu_state, &registers_before, sizeof cpu_state), 0)
        << "the fetch changes no register";
    EXPECT_EQ(console_cpu.fetch.faulted, 1);
    EXPECT_EQ(console_cpu.fetch.code, exception_code::tlb_load);
    EXPECT_EQ(run_flag, 1);

    console_outcome outcome = console_execute(0);
    EXPECT_EQ(outcome.kind, console_exception_taken);
    EXPECT_EQ(outcome.exception, exception_code::tlb_load);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], 0x00400000u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::bad_vaddr], 0x00400000u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::entry_hi], 0x00400000u);
    EXPECT_EQ(cpu_state.pc, 0x80000000u) << "a miss on the fetch takes the refill vector";
}

TEST(console_fetch, from_a_delay_slot_reads_delay_slot_pc_and_a_good_fetch_records_no_fault) {
    clean_console();
    put_words(code_physical + 0x40, {0x12345678});
    cpu_state.delay_slot_pending = 1;
    cpu_state.delay_slot_pc = code_address + 0x40;
    EXPECT_EQ(console_fetch(), code_address + 0x40);
    EXPECT_EQ(decoded_instr.word, 0x12345678u);
    EXPECT_EQ(console_cpu.fetch.faulted, 0);
    EXPECT_EQ(console_cpu.fetch.from_slot, 1);
}

TEST(console_exception_address_error, fills_badvpn2_in_context_and_xcontext_but_not_entry_hi) {
    clean_console();
    cpu_state.cop0[cop0_reg::context] = 0xFFFFFFFFFF800000ull; // PTEBase stays
    cpu_state.cop0[cop0_reg::entry_hi] = 0x42;
    cpu_state.gpr[t0] = 0xFFFFFFFF80000000ull;
    put_code({encode_immediate(op::lw, t0, t1, 1)});
    EXPECT_EQ(step().exception, exception_code::address_load);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::context], 0xFFFFFFFFFF800000ull | 0x00400000);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::xcontext],
              (3ull << 31) | (((0xFFFFFFFF80000001ull >> 13) & 0x7FFFFFF) << 4));
    EXPECT_EQ(cpu_state.cop0[cop0_reg::entry_hi], 0x42u);
}

struct start_value {
    unsigned reg;
    uint64_t value;
};

// As a console shows them after the hand-over.
// clang-format off
constexpr start_value cop0_start_values[] = {
    {cop0_reg::index, 0x3F},                     {cop0_reg::random, 31},
    {cop0_reg::context, 0x007FFFF0},             {cop0_reg::bad_vaddr, ~uint64_t{0}},
    {cop0_reg::entry_hi, 0},                     {cop0_reg::compare, 0},
    {cop0_reg::status, 0x241000E0},              {cop0_reg::cause, 0x30000000},
    {cop0_reg::epc, ~uint64_t{0}},               {cop0_reg::prid, 0x00000B22},
    {cop0_reg::config, 0x7006E463},              {cop0_reg::ll_addr, 0xFFFFFFFF},
    {cop0_reg::watch_lo, 0xFFFFFFFB},            {cop0_reg::watch_hi, 0xF},
    {cop0_reg::xcontext, 0x00000001FFFFFFF0ull}, {cop0_reg::error_epc, ~uint64_t{0}},
};
// clang-format on

TEST(console_power_on, start_values) {
    clean_console();
    cpu_state.gpr[5] = 9;
    console_cpu.ll_bit = 1;
    power_on_console_cpu();
    EXPECT_EQ(cpu_state.pc, 0xA4000040u);
    EXPECT_EQ(cpu_state.gpr[20], 1u);
    EXPECT_EQ(cpu_state.gpr[21], 0x3Fu);
    EXPECT_EQ(cpu_state.gpr[29], 0xFFFFFFFFA4001FFCull);
    EXPECT_EQ(cpu_state.gpr[5], 0u);
    for (const start_value& v : cop0_start_values)
        EXPECT_EQ(cpu_state.cop0[v.reg], v.value) << "COP0 register " << v.reg;
    EXPECT_EQ(console_cpu.ll_bit, 0);
}

// No entry matches before a program writes one: a kernel access to kuseg misses and, with KX set,
// takes the XTLB refill vector.
TEST(console_power_on, the_tlb_matches_nothing_and_a_miss_takes_the_xtlb_refill) {
    clean_console();
    power_on_console_cpu();
    cpu_state.pc = code_address;
    cpu_state.gpr[t0] = 0x10;
    put_code({encode_immediate(op::lw, t0, t1, 0)});
    EXPECT_EQ(step().exception, exception_code::tlb_load);
    EXPECT_EQ(cpu_state.pc, 0x80000080u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::bad_vaddr], 0x10u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::context], 0u);
}

} // namespace
