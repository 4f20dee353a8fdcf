// What the console's fast paths keep for later and must never let go stale: console_run's
// deferred Count, Random and device clock against pass after pass, the decoded words against
// every way code is rewritten, and the translations against TLB, ASID and RDRAM changes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "devices_fixture.h"
#include "machine/console/checked_run_report.h"
#include "machine/console/simple_cases.h"
#include "machine/debug_checks.h"
#include "machine/memory_map.h"
#include "machine/pass.h"
#include "tools/demo_rom/mips_encoder.h"

namespace {

namespace m = mips;

constexpr uint32_t handler_physical = 0x180; // the general vector, BEV clear
constexpr uint32_t status_ie = 1, status_im2 = 1u << 10, status_im7 = 1u << 15;
constexpr uint32_t eret = 0x42000018u, tlbwi = 0x42000002u;
constexpr uint32_t mfc0(uint32_t rt, uint32_t rd) {
    return m::i_form(opcode::cop0, cop_rs::mf, rt, rd << 11);
}

// The whole machine, memory included, to run the same start twice.
struct whole_machine {
    machine_state state;
    std::unique_ptr<memory_blocks> blocks;
};
whole_machine save_machine() {
    return {machine, std::make_unique<memory_blocks>(machine_memory)};
}
void load_machine(const whole_machine& saved) {
    machine = saved.state;
    machine_memory = *saved.blocks;
}

struct noted {
    uint64_t pass;
    machine_note note;
};

// Every pass through the driver's halves; a stop before an exception ends the run, as it ends
// console_run. The passes run, with the notes each left.
uint64_t run_pass_by_pass(uint64_t passes, uint32_t stop_before, std::vector<noted>& notes) {
    for (uint64_t n = 0; n < passes;) {
        fetch_instruction();
        pass_report report = execute_fetched_instruction(stop_before);
        ++n;
        machine_note note{};
        while (take_machine_note(&note))
            notes.push_back({n, note});
        if (!report.ran) return n;
    }
    return passes;
}

// The same through console_run, at most `most` passes a call, taking its notes as a driver does.
uint64_t run_in_runs(uint64_t passes, uint64_t most, uint32_t stop_before, std::vector<noted>& notes) {
    uint64_t n = 0;
    while (n < passes) {
        uint64_t limit = passes - n < most ? passes - n : most;
        console_outcome last{};
        n += console_run(limit, stop_before, &last);
        machine_note note{};
        while (take_machine_note(&note))
            notes.push_back({n, note});
        if (last.kind == console_stopped_before_exception) break;
    }
    return n;
}

void expect_same_machine(const whole_machine& expected, const char* label) {
    const cpu_registers& a = cpu_state;
    const cpu_registers& e = expected.state.cpu;
    for (unsigned n = 0; n < 32; ++n) {
        EXPECT_EQ(a.gpr[n], e.gpr[n]) << label << ": gpr " << n;
        EXPECT_EQ(a.cop0[n], e.cop0[n]) << label << ": cop0 " << n;
    }
    EXPECT_EQ(a.pc, e.pc) << label;
    EXPECT_EQ(a.delay_slot_pc, e.delay_slot_pc) << label;
    EXPECT_EQ(a.delay_slot_pending, e.delay_slot_pending) << label;
    // Field by field: padding is no state.
    const console_cpu_state& c = console_cpu;
    const console_cpu_state& x = expected.state.console;
    EXPECT_EQ(c.fcr31, x.fcr31) << label;
    EXPECT_EQ(c.ll_bit, x.ll_bit) << label;
    EXPECT_EQ(std::memcmp(c.tlb, x.tlb, sizeof c.tlb), 0) << label << ": the TLB";
    EXPECT_EQ(c.count_phase, x.count_phase) << label;
    EXPECT_EQ(c.cop0_latch, x.cop0_latch) << label;
    EXPECT_EQ(c.wide_target_pending, x.wide_target_pending) << label;
    EXPECT_EQ(c.wide_target, x.wide_target) << label;
    EXPECT_EQ(c.fetch.address, x.fetch.address) << label << ": the fetch record";
    EXPECT_EQ(c.fetch.from_slot, x.fetch.from_slot) << label << ": the fetch record";
    EXPECT_EQ(c.fetch.faulted, x.fetch.faulted) << label << ": the fetch record";
    EXPECT_EQ(c.fetch.code, x.fetch.code) << label << ": the fetch record";
    EXPECT_EQ(c.fetch.refill, x.fetch.refill) << label << ": the fetch record";
    EXPECT_EQ(c.fetch.bad_vaddr, x.fetch.bad_vaddr) << label << ": the fetch record";
    EXPECT_EQ(c.fetch.wide_target, x.fetch.wide_target) << label << ": the fetch record";
    EXPECT_EQ(c.last_data_access.direction, x.last_data_access.direction) << label;
    EXPECT_EQ(c.last_data_access.size, x.last_data_access.size) << label;
    EXPECT_EQ(c.last_data_access.address, x.last_data_access.address) << label;
    // The devices up to their notes byte for byte; the notes, whose padding is no state, by field.
    EXPECT_EQ(std::memcmp(&console_devices, &expected.state.devices, offsetof(console_devices_state, notes)),
              0)
        << label << ": the devices";
    const machine_note_queue& q = console_devices.notes;
    const machine_note_queue& y = expected.state.devices.notes;
    EXPECT_EQ(q.first, y.first) << label;
    EXPECT_EQ(q.count, y.count) << label;
    EXPECT_EQ(q.dropped, y.dropped) << label;
    for (unsigned n = 0; n < machine_note_capacity; ++n) {
        EXPECT_EQ(q.notes[n].kind, y.notes[n].kind) << label << ": note " << n;
        EXPECT_EQ(q.notes[n].value, y.notes[n].value) << label << ": note " << n;
    }
    EXPECT_EQ(std::memcmp(&decoded_instr, &expected.state.decoded, sizeof decoded_instr), 0) << label;
    EXPECT_EQ(machine.fetch_was_delay_slot, expected.state.fetch_was_delay_slot) << label;
    EXPECT_EQ(std::memcmp(&machine_memory, expected.blocks.get(), sizeof machine_memory), 0)
        << label << ": memory";
}

// ---- console_run against pass after pass ----

// The loop of the benchmark, in kseg0 at code_address, its data at data_physical (a0).
const std::vector<uint32_t> work_loop = {
    m::addiu(m::t0, m::t0, 1),
    m::addu(m::t1, m::t1, m::t0),
    m::xor_(m::t2, m::t2, m::t1),
    m::sll(m::t3, m::t2, 3),
    m::lw(m::t4, 0x10, m::a0),
    m::sw(m::t3, 0x14, m::a0),
    m::bne(m::t0, m::t5, m::branch_offset(code_address + 24, code_address)),
    m::or_(m::t6, m::t6, m::t4),
};

// The devices powered on and the machine's model the console, which the pass's halves choose by.
void console_start() {
    powered_console();
    machine.model = model_console;
}

void put_program(uint32_t physical, const std::vector<uint32_t>& words) {
    for (size_t n = 0; n < words.size(); ++n)
        put_words(physical + 4 * static_cast<uint32_t>(n), {words[n]});
}

void loop_start() {
    console_start();
    put_program(code_physical, work_loop);
    cpu_state.gpr[m::a0] = data_kseg0;
    cpu_state.gpr[m::t5] = ~0ull;
}

// An interrupt handler that stores Count, Random and VI_V_CURRENT in turn, acknowledges the VI
// and moves Compare on, then returns.
const std::vector<uint32_t> reading_handler = {
    mfc0(m::k0, m::cop0_count),
    m::sw(m::k0, 0x40, m::a0),
    mfc0(m::k0, 1), // Random
    m::sw(m::k0, 0x44, m::a0),
    m::lui(m::k1, 0xA440),
    m::lw(m::k0, 0x10, m::k1), // VI_V_CURRENT
    m::sw(m::k0, 0x48, m::a0),
    m::sw(m::zero, 0x10, m::k1), // acknowledges the VI
    mfc0(m::k0, m::cop0_count),
    m::addiu(m::k0, m::k0, 777),
    m::mtc0(m::k0, m::cop0_compare),
    eret,
};

void with_handler() {
    put_program(handler_physical, reading_handler);
}

void timer_interrupts() {
    loop_start();
    with_handler();
    cpu_state.cop0[cop0_reg::status] = status_ie | status_im7;
    cpu_state.cop0[cop0_reg::compare] = 300;
    cpu_state.cop0[cop0_reg::wired] = 5;
}

void vi_interrupts() {
    loop_start();
    with_handler();
    write_word(rcp::mi_mask, 0x80); // set the VI's mask bit
    write_word(rcp::vi_v_sync, 6);
    write_word(rcp::vi_v_intr, 2);
    cpu_state.cop0[cop0_reg::status] = status_ie | status_im2;
}

// Values a debugger could leave: Random above Wired below 31, Wired above 31, Count with its
// high half set, and a Compare the next Count step meets.
void odd_timers() {
    loop_start();
    cpu_state.cop0[cop0_reg::random] = 50;
    cpu_state.cop0[cop0_reg::wired] = 40;
    console_cpu.count_phase = 1;
    cpu_state.cop0[cop0_reg::count] = 0x1FFFFFFFEull;
    cpu_state.cop0[cop0_reg::compare] = 0xFFFFFFFFu;
}

void wired_above_31() {
    loop_start();
    cpu_state.cop0[cop0_reg::wired] = 40;
    cpu_state.cop0[cop0_reg::compare] = 5000;
}

// The loop in kuseg through a TLB entry that is not global, its data in the same page.
void mapped_loop() {
    console_start();
    std::vector<uint32_t> words = work_loop;
    words[6] = m::bne(m::t0, m::t5, m::branch_offset(0x00400018u, 0x00400000u));
    put_program(0x00100000, words);
    console_cpu.tlb[0] = {0, 0x00400000u | 7, (0x100u << 6) | 6, (0x101u << 6) | 6};
    cpu_state.cop0[cop0_reg::entry_hi] = 7;
    cpu_state.pc = 0x00400000u;
    cpu_state.gpr[m::a0] = 0x00400800u;
    cpu_state.gpr[m::t5] = ~0ull;
}

// The loop reaches a BREAK after 50 rounds; a store to an unmapped address leaves a note first.
void break_after_rounds() {
    loop_start();
    std::vector<uint32_t> words = work_loop;
    words[5] = m::sw(m::t3, 0x0, m::a1); // into nothing: a note each round
    words.push_back(m::break_());
    put_program(code_physical, words);
    cpu_state.gpr[m::t5] = 50;
    cpu_state.gpr[m::a1] = sign_extend_32(0xA4900000u);
}

// The loop rewrites its own first word every round, alternating two increments.
void rewrites_itself() {
    loop_start();
    std::vector<uint32_t> words = {
        m::addiu(m::t0, m::t0, 1),
        m::xor_(m::t7, m::t7, m::t8), // t7 alternates between the two words
        m::sw(m::t7, 0x0, m::a1),
        m::addu(m::t1, m::t1, m::t0),
        m::beq(m::zero, m::zero, m::branch_offset(code_address + 16, code_address)),
        m::nop(),
    };
    put_program(code_physical, words);
    cpu_state.gpr[m::a1] = sign_extend_32(code_address);
    cpu_state.gpr[m::t7] = m::addiu(m::t0, m::t0, 1);
    cpu_state.gpr[m::t8] = m::addiu(m::t0, m::t0, 1) ^ m::addiu(m::t0, m::t0, 0x100);
}

struct run_case {
    const char* label;
    void (*prepare)();
    uint64_t passes;
    uint32_t stop_before;
};

TEST(fast_run, console_run_leaves_what_pass_after_pass_leaves_at_any_length) {
    const run_case cases[] = {
        {"timer_interrupts", timer_interrupts, 9000, 0},
        {"vi_interrupts", vi_interrupts, 40000, 0},
        {"odd_timers", odd_timers, 7000, 0},
        {"wired_above_31", wired_above_31, 12000, 0},
        {"mapped_loop", mapped_loop, 7000, 0},
        {"break_after_rounds", break_after_rounds, 1000, bit_of(exception_code::breakpoint)},
        {"rewrites_itself", rewrites_itself, 5000, 0},
    };
    const uint64_t lengths[] = {1, 2, 7, 100, 2975, 1u << 20};
    for (const run_case& c : cases) {
        c.prepare();
        const whole_machine start = save_machine();
        std::vector<noted> expected_notes;
        uint64_t expected_passes = run_pass_by_pass(c.passes, c.stop_before, expected_notes);
        const whole_machine expected = save_machine();
        for (uint64_t most : lengths) {
            load_machine(start);
            std::vector<noted> notes;
            std::string label = std::string(c.label) + " in runs of " + std::to_string(most);
            EXPECT_EQ(run_in_runs(c.passes, most, c.stop_before, notes), expected_passes) << label;
            expect_same_machine(expected, label.c_str());
            ASSERT_EQ(notes.size(), expected_notes.size()) << label;
            for (size_t n = 0; n < notes.size(); ++n) {
                EXPECT_EQ(notes[n].pass, expected_notes[n].pass) << label;
                EXPECT_EQ(notes[n].note.kind, expected_notes[n].note.kind) << label;
                EXPECT_EQ(notes[n].note.value, expected_notes[n].note.value) << label;
            }
        }
    }
}

TEST(fast_run, the_handlers_saw_the_timers_and_the_vi_move) {
    // The comparison above holds only if the programs really read the deferred values.
    timer_interrupts();
    std::vector<noted> notes;
    run_in_runs(9000, 1u << 20, 0, notes);
    EXPECT_NE(read_bytes(data_physical + 0x40, 4), 0u) << "Count read in the handler";
    vi_interrupts();
    run_in_runs(40000, 1u << 20, 0, notes);
    EXPECT_EQ(read_bytes(data_physical + 0x48, 4), 2u) << "VI_V_CURRENT read at its interrupt";
}

// ---- the simple cases' switch against the tables ----

// Register values whose halves tell sign extension from none: t1 a negative word, t2 a value
// that is no sign-extended word, t3 -5; a0 the data page, a2 the VI's registers.
void simple_case_start(uint32_t word) {
    loop_start();
    put_program(code_physical, {word, m::nop(), m::nop(), m::nop(), m::nop(), m::nop(), m::nop()});
    put_words(data_physical, {0x80FF7F01u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u});
    cpu_state.gpr[m::t1] = sign_extend_32(0x80001234u);
    cpu_state.gpr[m::t2] = 0x0000000123456789ull;
    cpu_state.gpr[m::t3] = ~uint64_t{4};
    cpu_state.gpr[m::a2] = sign_extend_32(0xA4400000u);
    cpu_state.gpr[m::t7] = sign_extend_32(code_address + 20);
}

TEST(fast_run, each_simple_case_runs_in_a_fast_run_as_its_table_cell_runs_it) {
    const uint32_t forward = 2; // a branch's offset to code_address + 12 from code_address
    const uint32_t words[] = {
        m::sll(m::t0, m::t2, 4),
        m::srl(m::t0, m::t3, 1),
        m::sra(m::t0, m::t2, 3),
        m::addu(m::t0, m::t1, m::t2),
        m::r_form(0, m::t3, m::t1, m::t0, 0, 0x23),
        m::and_(m::t0, m::t1, m::t2),
        m::or_(m::t0, m::t1, m::t2),
        m::xor_(m::t0, m::t1, m::t2),
        m::nor(m::t0, m::t1, m::t2),
        m::slt(m::t0, m::t3, m::t1),
        m::sltu(m::t0, m::t3, m::t1),
        m::addiu(m::t0, m::t1, 0x8000),
        m::addiu(m::zero, m::t1, 5),
        m::slti(m::t0, m::t3, 0xFFFF),
        m::sltiu(m::t0, m::t1, 0xFFFF),
        m::andi(m::t0, m::t3, 0x8001),
        m::ori(m::t0, m::t3, 0x8001),
        m::i_form(opcode::xori, m::t3, m::t0, 0x8001),
        m::lui(m::t0, 0x8001),
        m::beq(m::t1, m::t1, forward),
        m::bne(m::t1, m::t1, forward),
        m::i_form(opcode::blez, m::t3, 0, forward),
        m::i_form(opcode::bgtz, m::t3, 0, forward),
        m::beql(m::t1, m::t2, forward),
        m::bnel(m::t1, m::t2, forward),
        m::i_form(opcode::regimm, m::t3, regimm_rt::bltz, forward),
        m::i_form(opcode::regimm, m::t1, regimm_rt::bgez, forward),
        m::j(m::jump_index(code_address + 16)),
        m::jal(m::jump_index(code_address + 16)),
        m::jr(m::t7),
        // Loads and stores: sign and m::zero extension, a misaligned one (an address error) and one
        // on a device's register (a whole pass).
        m::lb(m::t0, 0, m::a0),
        m::lbu(m::t0, 0, m::a0),
        m::i_form(opcode::lh, m::a0, m::t0, 0),
        m::i_form(opcode::lhu, m::a0, m::t0, 0),
        m::lw(m::t0, 4, m::a0),
        m::ld(m::t0, 8, m::a0),
        m::lw(m::t0, 2, m::a0),
        m::lw(m::t0, 0x10, m::a2),
        m::i_form(opcode::lhu, m::a0, m::t0, 3),
        m::sb(m::t2, 1, m::a0),
        m::sh(m::t2, 2, m::a0),
        m::sw(m::t2, 4, m::a0),
        m::sd(m::t2, 8, m::a0),
        m::sw(m::t2, 1, m::a0),
        m::sd(m::t1, 4, m::a0),
        m::sw(m::t2, 0x10, m::a2),
    };
    for (uint32_t word : words) {
        char label[40];
        std::snprintf(label, sizeof label, "word %08X", word);
        simple_case_start(word);
        EXPECT_NE(console_model::decode_console_word(code_address, word).simple, console_model::not_simple)
            << label << " is a simple case";
        const whole_machine start = save_machine();
        std::vector<noted> expected_notes, notes;
        run_pass_by_pass(6, 0, expected_notes);
        const whole_machine expected = save_machine();
        load_machine(start);
        run_in_runs(6, 6, 0, notes);
        expect_same_machine(expected, label);
    }
}

// ---- console_run_checked against the checked pass ----

// What c and gdb run between their looks: checked passes until `passes` have run or one stops
// before its instruction (a breakpoint, or an exception stopped before). The passes that ran.
// gdb's stop before a delay slot's exception puts its branch back.
uint64_t checked_pass_by_pass(uint64_t passes, uint32_t stop_before, bool whole, pass_report& last) {
    // The fault check takes the checked pass, which saves what the undo needs, as gdb's does.
    const unsigned checks = check_breakpoints | (whole ? unsigned{check_faults} : 0u);
    for (uint64_t n = 0; n < passes; ++n) {
        last = run_pass(checks, stop_before);
        if (last.ran) continue;
        if (whole && cpu_state.delay_slot_pending == 1) undo_branch_before_slot();
        return n;
    }
    return passes;
}

uint64_t checked_in_runs(uint64_t passes, uint64_t most, uint32_t stop_before, bool whole,
                         pass_report& last) {
    console_checked_run run = {stop_before, code_breakpoint_count != 0, whole, false, 0};
    for (uint64_t n = 0; n < passes;) {
        console_outcome outcome{};
        uint64_t ran = console_run_checked(passes - n < most ? passes - n : most, run, &outcome);
        last = report_checked_run(run, outcome);
        n += passes_carried(ran, outcome);
        if (last.ran) continue;
        if (whole && cpu_state.delay_slot_pending == 1) undo_console_branch();
        return n;
    }
    return passes;
}

// The work loop runs 3000 rounds, then t7 counts once and a BREAK ends the program.
constexpr uint32_t after_loop = code_address + 32;
void counted_loop() {
    loop_start();
    std::vector<uint32_t> words = work_loop;
    words.push_back(m::addiu(m::t7, m::t7, 1));
    words.push_back(m::break_());
    put_program(code_physical, words);
    cpu_state.gpr[m::t5] = 3000;
}

// The same code run through kseg1.
void counted_loop_in_kseg1() {
    counted_loop();
    cpu_state.pc = code_address | 0x20000000u;
}

// A JAL whose delay slot overflows once t6 passes the top: in the first round, or after about
// 2000 rounds of deferred timers; JALR links t8 instead.
constexpr uint32_t subroutine = code_address + 0x100;
void overflow_in_slot(uint32_t link_word, uint64_t t6) {
    loop_start();
    put_program(code_physical,
                {
                    m::addiu(m::t0, m::t0, 1),
                    link_word,
                    m::add(m::t6, m::t6, m::t9), // the slot
                    m::beq(m::zero, m::zero, m::branch_offset(code_address + 12, code_address)),
                    m::nop(),
                });
    put_program(subroutine & 0x1FFFFFFF, {m::jr(m::ra), m::nop()});
    cpu_state.gpr[m::t6] = t6;
    cpu_state.gpr[m::t9] = 0x00100000;
    cpu_state.gpr[m::ra] = 0x1234;
    cpu_state.gpr[m::t8] = 0x5678;
    cpu_state.gpr[m::t7] = sign_extend_32(subroutine);
}
void jal_overflows_at_once() {
    overflow_in_slot(m::jal(m::jump_index(subroutine)), 0x7FFFFFFF);
}
void jal_overflows_later() {
    overflow_in_slot(m::jal(m::jump_index(subroutine)), 0);
}
void jalr_overflows_at_once() {
    overflow_in_slot(m::jalr(m::t8, m::t7), 0x7FFFFFFF);
    put_program(subroutine & 0x1FFFFFFF, {m::jr(m::t8), m::nop()});
}

struct checked_run_case {
    const char* label;
    void (*prepare)();
    std::vector<uint32_t> breakpoints;
    std::vector<uint32_t> removed; // set, then taken away again before the run
    uint64_t passes;
    uint32_t stop_before;
    uint32_t stop_address; // of the last pass: where the run stopped
};

TEST(fast_run, console_run_checked_stops_where_the_checked_pass_stops) {
    constexpr uint32_t bp = bit_of(exception_code::breakpoint), ov = bit_of(exception_code::overflow);
    constexpr uint32_t eret_address = 0x80000180u + 44;
    const checked_run_case cases[] = {
        {"no breakpoint", counted_loop, {}, {}, 30000, bp, after_loop + 4},
        {"a breakpoint after the loop", counted_loop, {after_loop}, {}, 30000, bp, after_loop},
        {"one through kseg1", counted_loop, {after_loop | 0x20000000u}, {}, 30000, bp, after_loop},
        {"one through kseg0 met in kseg1",
         counted_loop_in_kseg1,
         {after_loop},
         {},
         30000,
         bp,
         after_loop | 0x20000000u},
        {"one in the delay slot is passed by",
         counted_loop,
         {code_address + 28},
         {},
         30000,
         bp,
         after_loop + 4},
        {"one 16 KB on shares the filter only",
         counted_loop,
         {after_loop + 0x4000},
         {},
         30000,
         bp,
         after_loop + 4},
        {"one removed is gone, the other stays",
         counted_loop,
         {after_loop},
         {code_address},
         30000,
         bp,
         after_loop},
        {"one moved in the table by a removal",
         counted_loop,
         {code_address, after_loop},
         {code_address},
         30000,
         bp,
         after_loop},
        {"at the handler of a timer interrupt", timer_interrupts, {eret_address}, {}, 9000, 0, eret_address},
        {"at the handler of a VI interrupt", vi_interrupts, {eret_address}, {}, 40000, 0, eret_address},
        {"in a mapped page", mapped_loop, {0x00400010u}, {}, 7000, 0, 0x00400010u},
        {"overflow in a JAL's slot", jal_overflows_at_once, {}, {}, 100, ov, code_address + 8},
        {"overflow in a JAL's slot later", jal_overflows_later, {}, {}, 30000, ov, code_address + 8},
        {"overflow in a JALR's slot", jalr_overflows_at_once, {}, {}, 100, ov, code_address + 8},
    };
    const uint64_t lengths[] = {1, 7, 2975, 1u << 20};
    for (const checked_run_case& c : cases) {
        for (bool whole : {false, true}) {
            c.prepare();
            clear_debug_checks();
            for (uint32_t address : c.breakpoints)
                insert_code_breakpoint(address);
            for (uint32_t address : c.removed)
                remove_code_breakpoint(address);
            const whole_machine start = save_machine();
            pass_report expected_last{};
            const uint64_t expected_passes =
                checked_pass_by_pass(c.passes, c.stop_before, whole, expected_last);
            const whole_machine expected = save_machine();
            std::string label = std::string(c.label) + (whole ? ", whole instructions" : "");
            EXPECT_FALSE(expected_last.ran) << label << ": the program stops";
            EXPECT_EQ(expected_last.instruction_address, c.stop_address) << label;
            for (uint64_t most : lengths) {
                load_machine(start);
                std::string run_label = label + " in runs of " + std::to_string(most);
                pass_report last{};
                EXPECT_EQ(checked_in_runs(c.passes, most, c.stop_before, whole, last), expected_passes)
                    << run_label;
                EXPECT_EQ(last.reason, expected_last.reason) << run_label;
                EXPECT_EQ(last.ran, expected_last.ran) << run_label;
                EXPECT_EQ(last.exception, expected_last.exception) << run_label;
                EXPECT_EQ(last.instruction_address, expected_last.instruction_address) << run_label;
                expect_same_machine(expected, run_label.c_str());
            }
        }
    }
    clear_debug_checks();
}

// ---- decoded words and code rewritten ----

// How code changes under a word already run: the program's store, a DMA, the debugger's poke and
// a plain write into memory (as the boot-code copy makes it).
enum rewrite_way { by_store, by_sp_dma, by_poke, by_memory };

struct rewrite_case {
    const char* label;
    rewrite_way way;
    bool in_runs;
};

constexpr uint32_t first_word = m::addiu(m::t0, m::t0, 1);
constexpr uint32_t second_word = m::addiu(m::t0, m::t0, 0x10);

// Runs the word at code_address once, rewrites it, runs it again: t0 tells which words ran.
TEST(fast_run, a_rewritten_word_runs_as_it_now_reads_whatever_rewrote_it) {
    const rewrite_case cases[] = {
        {"store, pass by pass", by_store, false},   {"store, in runs", by_store, true},
        {"SP DMA, pass by pass", by_sp_dma, false}, {"SP DMA, in runs", by_sp_dma, true},
        {"poke, pass by pass", by_poke, false},     {"poke, in runs", by_poke, true},
        {"memory, pass by pass", by_memory, false}, {"memory, in runs", by_memory, true},
    };
    for (const rewrite_case& c : cases) {
        console_start();
        // Back to the word through a jump, over the store of the new word (used by by_store).
        put_program(code_physical, {
                                       first_word,
                                       m::sw(m::t1, 0x0, m::a1),
                                       m::j(m::jump_index(code_address)),
                                       m::nop(),
                                   });
        // Only by_store's store reaches the code; the others' stores land in the data page.
        cpu_state.gpr[m::a1] = c.way == by_store ? sign_extend_32(code_address) : data_kseg0 + 0x100;
        cpu_state.gpr[m::t1] = second_word;
        put_words(data_physical, {second_word});
        auto run_passes = [&](uint64_t passes) {
            if (!c.in_runs) return run(static_cast<unsigned>(passes)), void();
            std::vector<noted> notes;
            run_in_runs(passes, passes, 0, notes);
        };
        run_passes(1);
        EXPECT_EQ(cpu_state.gpr[m::t0], 1u) << c.label;
        switch (c.way) {
        case by_store:
            break;
        case by_sp_dma: // RDRAM's data page into DMEM, then DMEM back over the code
            write_word(rcp::sp_mem_addr, 0);
            write_word(rcp::sp_dram_addr, data_physical);
            write_word(rcp::sp_rd_len, 3);
            write_word(rcp::sp_mem_addr, 0); // the first DMA moved it on
            write_word(rcp::sp_dram_addr, code_physical);
            write_word(rcp::sp_wr_len, 3);
            break;
        case by_poke: // byte by byte, as a debugger or gdb writes memory
            for (uint32_t k = 0; k < 4; ++k)
                console_bus_poke(code_physical + k, static_cast<uint8_t>(second_word >> (24 - 8 * k)));
            break;
        case by_memory:
            put_code({second_word});
            break;
        }
        run_passes(4);
        EXPECT_EQ(cpu_state.gpr[m::t0], 0x11u) << c.label;
        EXPECT_EQ(read_bytes(code_physical, 4), second_word) << c.label;
    }
}

// ---- translations kept ----

constexpr uint32_t mapped_page = 0x00400000u;
constexpr uint32_t frame_a = 0x00100000u, frame_b = 0x00200000u;
constexpr uint64_t lo_valid_dirty = 6, lo_global = 1;

constexpr uint64_t entry_lo(uint32_t frame, uint64_t flags) {
    return (frame >> 12) << 6 | flags;
}

enum tlb_change {
    remapped_directly,
    remapped_by_tlbwi,
    asid_moved_directly,
    asid_moved_by_mtc0,
    lower_entry_written
};

struct tlb_case {
    const char* label;
    tlb_change change;
    bool in_runs;
    uint64_t t0; // after the second visit: 2 from frame B's word, 0 when the fetch missed
    int exception;
};

// Frame A's word adds 1 to t0, frame B's 2. The code at code_address jumps into the page, the
// page's word jumps back; the change comes between two visits.
TEST(fast_run, a_changed_tlb_or_asid_is_seen_by_the_next_fetch_and_the_next_load) {
    const tlb_case cases[] = {
        {"remapped directly, pass by pass", remapped_directly, false, 2, -1},
        {"remapped directly, in runs", remapped_directly, true, 2, -1},
        {"remapped by TLBWI, in runs", remapped_by_tlbwi, true, 2, -1},
        {"ASID moved directly, pass by pass", asid_moved_directly, false, 0, exception_code::tlb_load},
        {"ASID moved directly, in runs", asid_moved_directly, true, 0, exception_code::tlb_load},
        {"ASID moved by MTC0, in runs", asid_moved_by_mtc0, true, 0, exception_code::tlb_load},
        {"a lower entry written by TLBWI, in runs", lower_entry_written, true, 2, -1},
    };
    for (const tlb_case& c : cases) {
        console_start();
        for (uint32_t frame : {frame_a, frame_b}) {
            put_program(frame, {
                                   m::addiu(m::t0, m::t0, frame == frame_a ? 1 : 2),
                                   m::lw(m::t2, 0x100, m::a2), // the page's data word: its frame
                                   m::jr(m::ra),
                                   m::nop(),
                               });
            put_words(frame + 0x100, {frame});
        }
        put_program(0, {m::break_()}); // the refill vector
        put_code({
            m::jalr(m::ra, m::a1), // into the page
            m::nop(),
            m::break_(),
        });
        cpu_state.gpr[m::a1] = mapped_page;
        cpu_state.gpr[m::a2] = mapped_page;
        console_cpu.tlb[5] = {0, mapped_page | 3, entry_lo(frame_a, lo_valid_dirty),
                              entry_lo(frame_a + 0x1000, 0)};
        cpu_state.cop0[cop0_reg::entry_hi] = 3;
        auto visit = [&]() {
            cpu_state.pc = code_address;
            cpu_state.gpr[m::t0] = 0;
            if (!c.in_runs) return run(7, bit_of(exception_code::breakpoint)), void();
            std::vector<noted> notes;
            run_in_runs(20, 20, bit_of(exception_code::breakpoint), notes);
        };
        visit();
        ASSERT_EQ(cpu_state.gpr[m::t0], 1u) << c.label;
        ASSERT_EQ(cpu_state.gpr[m::t2], frame_a) << c.label;
        // The change, by the test as a debugger makes it or by the program at code_address.
        switch (c.change) {
        case remapped_directly:
            console_cpu.tlb[5].entry_lo0 = entry_lo(frame_b, lo_valid_dirty);
            break;
        case remapped_by_tlbwi:
        case lower_entry_written:
            cpu_state.cop0[cop0_reg::index] = c.change == lower_entry_written ? 2 : 5;
            cpu_state.cop0[cop0_reg::entry_hi] = mapped_page | 3;
            cpu_state.cop0[cop0_reg::entry_lo0] = entry_lo(frame_b, lo_valid_dirty | lo_global);
            cpu_state.cop0[cop0_reg::entry_lo1] = entry_lo(frame_b + 0x1000, lo_global);
            put_program(data_physical, {tlbwi, m::break_()});
            cpu_state.pc = 0x80000000u | data_physical;
            run(2, bit_of(exception_code::breakpoint));
            cpu_state.cop0[cop0_reg::entry_hi] = 3;
            break;
        case asid_moved_directly:
            cpu_state.cop0[cop0_reg::entry_hi] = 4;
            break;
        case asid_moved_by_mtc0:
            put_program(data_physical, {m::addiu(m::t3, m::zero, 4), m::mtc0(m::t3, 10), m::break_()});
            cpu_state.pc = 0x80000000u | data_physical;
            run(3, bit_of(exception_code::breakpoint));
            break;
        }
        cpu_state.cop0[cop0_reg::status] &= ~uint64_t{2}; // EXL from the last visit's taken exceptions
        cpu_state.gpr[m::t2] = 0;
        visit();
        EXPECT_EQ(cpu_state.gpr[m::t0], c.t0) << c.label << ": the second visit";
        if (c.exception < 0) {
            EXPECT_EQ(cpu_state.gpr[m::t2], frame_b) << c.label << ": the load through the page";
        } else {
            EXPECT_EQ((cpu_state.cop0[cop0_reg::cause] >> 2) & 31, unsigned(c.exception)) << c.label;
            EXPECT_EQ(cpu_state.cop0[cop0_reg::bad_vaddr], mapped_page) << c.label;
        }
    }
}

// ---- the edges of plain memory ----

struct edge_case {
    const char* label;
    uint32_t last_word; // the address of the word run first; the next fetch follows it
    bool quietly_zero;  // the next word reads as 0 with no note (RDRAM with no module there)
    bool noted;         // the next fetch leaves an unmapped-read note
};

TEST(fast_run, code_running_off_the_end_of_a_memory_reads_what_the_bus_answers_there) {
    const edge_case cases[] = {
        {"the end of 4 MB of RDRAM", 0x803FFFFCu, true, false},
        {"DMEM into IMEM", 0xA4000FFCu, false, false},
        {"the end of IMEM", 0xA4001FFCu, true, true},
    };
    for (bool in_runs : {false, true}) {
        for (const edge_case& c : cases) {
            console_start();
            uint32_t physical = c.last_word & 0x1FFFFFFFu;
            std::vector<uint32_t> words = {m::addiu(m::t0, m::t0, 1), m::addiu(m::t0, m::t0, 2)};
            for (uint32_t k = 0; k < 8; ++k) {
                console_bus_poke(physical + k, static_cast<uint8_t>(words[k / 4] >> (24 - 8 * (k % 4))));
            }
            cpu_state.pc = c.last_word;
            std::vector<noted> notes;
            if (in_runs)
                run_in_runs(2, 2, 0, notes);
            else
                run_pass_by_pass(2, 0, notes);
            EXPECT_EQ(cpu_state.gpr[m::t0], c.quietly_zero ? 1u : 3u)
                << c.label << (in_runs ? " in runs" : "");
            EXPECT_EQ(notes.size(), c.noted ? 1u : 0u) << c.label << (in_runs ? " in runs" : "");
        }
    }
}

// RDRAM whose current is set too weak reads as 0: code run from it just before must not go on
// reading the bytes behind it.
TEST(fast_run, rdram_made_unreadable_is_seen_by_the_next_fetch) {
    for (bool in_runs : {false, true}) {
        console_start();
        put_code({
            m::sw(m::a2, 0xC, m::a1),  // RDRAM_MODE of every module: current 0
            m::addiu(m::t0, m::t0, 1), // reads as 0 now: not run
            m::addiu(m::t0, m::t0, 1),
        });
        cpu_state.gpr[m::a1] = sign_extend_32(0xA3F80000u); // the broadcast registers
        cpu_state.gpr[m::a2] = 0x00C0C0C0u;                 // the current bits, complemented
        std::vector<noted> notes;
        if (in_runs)
            run_in_runs(3, 3, 0, notes);
        else
            run_pass_by_pass(3, 0, notes);
        EXPECT_EQ(cpu_state.gpr[m::t0], 0u) << (in_runs ? "in runs" : "pass by pass");
        EXPECT_EQ(machine.devices.rdram_flat_end, 0u);
    }
}

} // namespace
