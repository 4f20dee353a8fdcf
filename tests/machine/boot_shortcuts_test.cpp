// The boot model's shortcuts held against what they stand in for: words kept decoded by their
// value (code that changes under them runs as it is now), spans of bytes read and written at once
// (a span that meets a block edge or an unmapped byte still goes byte by byte and refuses what the
// map refuses), and the quiet tracer's passes run back to back, which must leave the machine as
// the same passes run one by one leave it, down to the last byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "machine/cartridge.h"
#include "machine/cpu_state.h"
#include "machine/debug_checks.h"
#include "machine/instruction_groups.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"
#include "machine/pass.h"
#include "support/rom_fixture.h"
#include "tools/demo_rom/mips_encoder.h"

namespace {

using namespace mips;

constexpr uint32_t start = 0xA4000040u;

void put_word(uint32_t address, uint32_t word) {
    for (uint32_t k = 0; k < 4; ++k)
        ASSERT_EQ(poke_byte(address + k, static_cast<uint8_t>(word >> (24 - 8 * k))), 0);
}

void put_words(uint32_t address, const std::vector<uint32_t>& words) {
    for (uint32_t word : words) {
        put_word(address, word);
        address += 4;
    }
}

pass_report run_one_pass() {
    fetch_boot_instruction();
    return execute_boot_instruction();
}

// A pass of the word at address, from wherever the machine is.
void run_word_at(uint32_t address) {
    cpu_state.pc = address;
    run_one_pass();
}

// Passes one at a time, as a driver takes them, until one is not carried out or `most` have run;
// the last one's report, and how many ran.
pass_report run_passes_one_by_one(uint64_t most, uint64_t& passes) {
    passes = 0;
    pass_report report = {};
    do {
        report = run_one_pass();
        ++passes;
    } while (report.reason == pass_carried_out && passes < most);
    return report;
}

// `count` whole instructions in the checked passes of a debugger, each of which must run.
void run_checked_whole_instructions(uint64_t count) {
    constexpr unsigned checks = check_breakpoints | check_faults;
    for (uint64_t n = 0; n < count; ++n)
        do
            ASSERT_EQ(run_checked_pass(checks, 0).reason, pass_carried_out) << "whole instruction " << n;
        while (cpu_state.delay_slot_pending == 1);
}

class BootShortcuts : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_machine_for_test();
        run_flag = 1;
        cpu_state.pc = start;
    }
    void TearDown() override { reset_machine_for_test(); }
};

// ---- Code that changes after its word was decoded ----

constexpr uint32_t add_one = addiu(t0, t0, 1);
constexpr uint32_t add_hundred = addiu(t0, t0, 100);

// An ADDIU t0 whose word falls in the same slot as add_one but is another word.
// Each way code is rewritten, after the old word at start + 8 has run once: the word there then
// runs as it is now. t0 counts what ran.
struct rewrite_case {
    const char* label;
    void (*rewrite)(); // puts add_hundred at start + 8 and leaves pc at the next word to run
};

const rewrite_case rewrite_cases[] = {
    // SW t1, 8(a0) at start stores the new word over start + 8, two passes before it runs.
    {"store_by_the_program",
     [] {
         put_words(start, {sw(t1, 8, a0), nop()});
         cpu_state.gpr[t1] = add_hundred;
         cpu_state.gpr[a0] = start;
         cpu_state.pc = start;
         run_one_pass();
         run_one_pass();
     }},
    {"write_by_a_tool", [] { put_word(start + 8, add_hundred); }},
    // The power-on copy of the boot code brings the image's word at 0x48 to start + 8.
    {"boot_code_copy",
     [] {
         static rom_image_fixture image = rom_image_fixture::with_header().put_word(0x48, add_hundred);
         insert_cartridge(image.bytes.data(), image.bytes.size(), 0);
         copy_boot_code(nullptr);
     }},
};

class RewrittenCode : public BootShortcuts, public ::testing::WithParamInterface<rewrite_case> {};

TEST_P(RewrittenCode, RunsAsItIsNow) {
    put_word(start + 8, add_one);
    run_word_at(start + 8);
    ASSERT_EQ(cpu_state.gpr[t0], 1u);
    GetParam().rewrite();
    run_word_at(start + 8);
    EXPECT_EQ(cpu_state.gpr[t0], 101u);
    EXPECT_EQ(decoded_instr.immediate, 100u) << "the fields are the new word's";
}

INSTANTIATE_TEST_SUITE_P(Code, RewrittenCode, ::testing::ValuesIn(rewrite_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Code 16 KB apart shares one slot of the decoded words: two loops jumping to each other, their
// words and their delay slots each a rival of the other's, run as themselves pass by pass and
// back to back.
TEST_F(BootShortcuts, CodeOfOneSlotAtTwoAddressesRunsAsItself) {
    constexpr uint32_t first = 0x80001000u, second = first + (4u << decode_cache_bits);
    ASSERT_EQ(decode_cache_slot(first), decode_cache_slot(second));
    for (bool back_to_back : {false, true}) {
        SetUp();
        put_words(first, {add_one, j((second & 0x0FFFFFFFu) >> 2), addiu(t1, t1, 1)});
        put_words(second, {add_hundred, j((first & 0x0FFFFFFFu) >> 2), addiu(t1, t1, 10)});
        cpu_state.pc = first;
        if (back_to_back)
            EXPECT_EQ(run_boot_passes(12).count, 12u);
        else
            for (int n = 0; n < 12; ++n)
                run_one_pass();
        EXPECT_EQ(cpu_state.gpr[t0], 202u) << back_to_back;
        EXPECT_EQ(cpu_state.gpr[t1], 22u) << back_to_back;
        EXPECT_EQ(decoded_instr.immediate, 10u) << back_to_back;
        EXPECT_EQ(cpu_state.pc, first & 0x0FFFFFFFu) << back_to_back; // J keeps no upper bits
    }
}

// ---- Spans at the edges of the map ----

enum class span_access { fetch, lw, ld, sw };

struct span_case {
    const char* label;
    span_access access;
    uint32_t address;            // of the first byte
    std::vector<uint8_t> memory; // the mapped bytes from address on, as they stand before
    uint64_t value;              // the register loaded (for a fetch: the word), or the one stored
    uint32_t refused;            // the first refused byte; 0: none
};

// clang-format off
const span_case span_cases[] = {
    {"fetch_last_word_of_rdram",      span_access::fetch, 0x803FFFFC, {0x24, 0x08, 0x00, 0x07}, 0x24080007, 0},
    {"fetch_across_the_end_of_rdram", span_access::fetch, 0x803FFFFE, {0x24, 0x08},             0x24080000, 0x80400000},
    {"fetch_across_dmem_into_imem",   span_access::fetch, 0xA4000FFE, {0x24, 0x08, 0x00, 0x07}, 0x24080007, 0},
    {"fetch_across_the_end_of_imem",  span_access::fetch, 0xA4001FFE, {0x24, 0x08},             0x24080000, 0xA4002000},
    {"lw_last_word_of_imem",          span_access::lw,    0xA4001FFC, {0x81, 0x02, 0x03, 0x04}, 0xFFFFFFFF81020304, 0},
    {"lw_across_the_end_of_rdram",    span_access::lw,    0x803FFFFD, {0x11, 0x22, 0x33},       0x11223300, 0x80400000},
    {"ld_last_bytes_of_rdram",        span_access::ld,    0x803FFFF8, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708, 0},
    {"ld_across_dmem_into_imem",      span_access::ld,    0xA4000FFC, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708, 0},
    {"ld_across_the_end_of_imem",     span_access::ld,    0xA4001FFA, {1, 2, 3, 4, 5, 6},       0x0102030405060000, 0xA4002000},
    {"sw_across_the_end_of_rdram",    span_access::sw,    0x803FFFFE, {0xA1, 0xB2},             0xA1B2C3D4, 0x80400000},
    {"sw_across_dmem_into_imem",      span_access::sw,    0xA4000FFD, {0xA1, 0xB2, 0xC3, 0xD4}, 0xA1B2C3D4, 0},
};
// clang-format on

void PrintTo(const span_case& c, std::ostream* out) {
    *out << c.label;
}

class Spans : public BootShortcuts, public ::testing::WithParamInterface<span_case> {};

// The code runs from sp_dmem unless the fetch is the access; the base register is a0, the data t4.
TEST_P(Spans, ActAsTheirBytesOneByOne) {
    const span_case& c = GetParam();
    uint32_t word = c.access == span_access::lw   ? lw(t4, 0, a0)
                    : c.access == span_access::ld ? ld(t4, 0, a0)
                                                  : sw(t4, 0, a0);
    cpu_state.gpr[a0] = c.address;
    if (c.access == span_access::sw) {
        cpu_state.gpr[t4] = c.value;
    } else {
        for (size_t k = 0; k < c.memory.size(); ++k)
            ASSERT_EQ(poke_byte(c.address + k, c.memory[k]), 0);
    }
    if (c.access == span_access::fetch) {
        cpu_state.pc = c.address;
    } else {
        put_word(start, word);
    }
    pass_report report = run_one_pass();

    if (c.access == span_access::fetch) {
        EXPECT_EQ(decoded_instr.word, c.value);
        EXPECT_EQ(cpu_state.gpr[t0], 7u * (c.refused == 0)) << "the word still runs";
    } else if (c.access == span_access::sw) {
        for (size_t k = 0; k < c.memory.size(); ++k) {
            uint8_t stored = 0;
            ASSERT_EQ(peek_byte(c.address + k, &stored), 0);
            EXPECT_EQ(stored, c.memory[k]) << "byte " << k;
        }
    } else {
        EXPECT_EQ(cpu_state.gpr[t4], c.value);
    }
    EXPECT_EQ(run_flag, c.refused == 0 ? 1 : 0);
    EXPECT_EQ(report.reason, c.refused == 0 ? pass_carried_out : pass_refused_access);
    if (c.refused != 0) {
        EXPECT_EQ(first_refused_access.address, c.refused);
        EXPECT_EQ(report.refused_address, c.refused);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, Spans, ::testing::ValuesIn(span_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// A store spanning two RDRAM pages marks both, as its bytes one by one would: the touched
// reset clears all of it.
TEST_F(BootShortcuts, StoreAcrossAPageEdgeIsClearedByTheTouchedReset) {
    constexpr uint32_t edge = 0x80001000u;
    put_word(start, sw(t4, 0, a0));
    cpu_state.gpr[a0] = edge - 2;
    cpu_state.gpr[t4] = 0xA1B2C3D4;
    run_one_pass();
    reset_touched_machine();
    for (uint32_t k = 0; k < 4; ++k) {
        uint8_t byte = 0xFF;
        ASSERT_EQ(peek_byte(edge - 2 + k, &byte), 0);
        EXPECT_EQ(byte, 0) << "byte " << k;
    }
}

// ---- Passes back to back against passes one by one ----

struct run_case {
    const char* label;
    std::vector<uint32_t> words; // from start on
    uint64_t most;               // passes at most
    uint32_t far = 0;            // where more code lies, in t9 for a JR to reach it
    std::vector<uint32_t> far_words = {};
};

// Where the loop branches back: start + 24 is its BNE, start + 28 the delay slot.
constexpr uint32_t loop_bne = bne(t0, t5, branch_offset(start + 24, start));

// clang-format off
const run_case run_cases[] = {
    // ALU work, a load, a store and a taken BNE with its delay slot; stopped by the limit inside
    // the loop, right after the branch (the slot still pending), and after the slot.
    {"loop_stopped_mid_loop",    {add_one, addu(t1, t1, t0), xor_(t2, t2, t1), sll(t3, t2, 3), lw(t4, 0x200, a0), sw(t3, 0x204, a0), loop_bne, or_(t6, t6, t4)}, 1003},
    {"loop_stopped_at_a_branch", {add_one, addu(t1, t1, t0), xor_(t2, t2, t1), sll(t3, t2, 3), lw(t4, 0x200, a0), sw(t3, 0x204, a0), loop_bne, or_(t6, t6, t4)}, 807},
    {"loop_stopped_after_slot",  {add_one, addu(t1, t1, t0), xor_(t2, t2, t1), sll(t3, t2, 3), lw(t4, 0x200, a0), sw(t3, 0x204, a0), loop_bne, or_(t6, t6, t4)}, 808},
    {"unknown_opcode_ends_it",   {nop(), add_one, syscall()}, 100},
    {"unknown_cp_word_ends_it",  {nop(), 0x46000000 /* ADD.S */}, 100},
    {"break_ends_it",            {add_one, break_(), add_one}, 100},
    {"refused_load_ends_it",     {add_one, lw(t4, 0, t7), add_one}, 100},
    {"refused_fetch_ends_it",    {add_one, jr(t8), nop()}, 100},
    {"count_written_mid_run",    {add_one, mtc0(t1, 9), add_one, add_one}, 4},
    {"last_word_a_nop",          {add_one, nop()}, 2},
    {"last_word_without_a_name", {add_one, beq(t0, zero, 4)}, 2},
    {"branch_in_a_delay_slot",   {beq(zero, zero, 3), bne(zero, t5, 3), add_one, add_one, add_one, add_one}, 4},
    // Every inline case once, each followed by another, then a word through its cell.
    {"every_inline_case",            {lui(t2, 0x1234), ori(t2, t2, 0x5678), andi(t3, t2, 0x0FF0), or_(t4, t2, t3), xor_(t6, t4, t1),
                                      and_(t6, t6, t2), srl(t9, t2, 4), sll(t9, t9, 2), addu(t1, t1, t9), add_one,
                                      sw(t1, 0x200, a0), lw(s0, 0x200, a0), beq(t0, t0, branch_offset(start + 48, start + 60)), nop(), add_one,
                                      jal((start + 76) >> 2), nop(), j((start + 84) >> 2), nop(), jr(ra), nop(),
                                      bne(t0, t0, branch_offset(start + 84, start + 40)), nop(), syscall()}, 100},
    // Fetches that leave the block the run fetched from, and come back; at the last whole word of
    // IMEM, then past it; of a word with two bytes in IMEM and two past it.
    {"code_moves_to_rdram_and_back", {jr(t9), nop(), add_one, add_one}, 40, 0x80000100, {add_one, j((start + 8) >> 2), nop()}},
    {"last_word_of_imem",            {jr(t9), nop()}, 100, 0xA4001FFC, {add_one}},
    {"word_across_the_end_of_imem",  {jr(t9), nop()}, 100, 0xA4001FFE},
};
// clang-format on

void PrintTo(const run_case& c, std::ostream* out) {
    *out << c.label;
}

struct whole_machine {
    machine_state state;
    memory_blocks memory;
};

void load_run(const run_case& c) {
    reset_machine_for_test();
    run_flag = 1;
    cpu_state.pc = start;
    cpu_state.gpr[a0] = start;
    cpu_state.gpr[t1] = 0x1234;
    cpu_state.gpr[t5] = ~uint64_t{0};
    cpu_state.gpr[t7] = 0xA4002000; // unmapped
    cpu_state.gpr[t8] = 0xA4002000;
    cpu_state.gpr[t9] = c.far;
    put_words(start, c.words);
    put_words(c.far, c.far_words);
}

void snapshot_into(whole_machine& copy) {
    std::memcpy(&copy.state, &machine, sizeof machine);
    std::memcpy(&copy.memory, &machine_memory, sizeof machine_memory);
}

std::unique_ptr<whole_machine> snapshot() {
    auto copy = std::make_unique<whole_machine>();
    snapshot_into(*copy);
    return copy;
}

// The whole machine down to the last byte, and the recorded name as text.
void expect_same_machine(const whole_machine& got, const whole_machine& expected, const std::string& name) {
    EXPECT_EQ(std::memcmp(&got.memory, &expected.memory, sizeof(memory_blocks)), 0) << "memory";
    EXPECT_EQ(std::memcmp(&got.state.cpu, &expected.state.cpu, sizeof(cpu_registers)), 0) << "registers";
    EXPECT_EQ(std::memcmp(&got.state, &expected.state, sizeof(machine_state)), 0) << "the rest of the state";
    EXPECT_EQ(static_cast<char*>(mnemonic_buffer), name);
}

class BackToBack : public BootShortcuts, public ::testing::WithParamInterface<run_case> {};

TEST_P(BackToBack, LeavesTheMachineAsPassesOneByOne) {
    const run_case& c = GetParam();
    load_run(c);
    uint64_t passes;
    pass_report one_by_one = run_passes_one_by_one(c.most, passes);
    auto expected = snapshot();
    std::string name = static_cast<char*>(mnemonic_buffer);

    load_run(c);
    boot_passes run = run_boot_passes(c.most);
    auto got = snapshot();

    EXPECT_EQ(run.count, passes);
    EXPECT_EQ(run.last.reason, one_by_one.reason);
    EXPECT_EQ(run.last.step_result, one_by_one.step_result);
    EXPECT_EQ(run.last.instruction_address, one_by_one.instruction_address);
    EXPECT_EQ(run.last.refused_address, one_by_one.refused_address);
    expect_same_machine(*got, *expected, name);
}

INSTANTIATE_TEST_SUITE_P(Runs, BackToBack, ::testing::ValuesIn(run_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BootShortcuts, NoPassesLeaveEverythingAlone) {
    put_words(start, {add_one});
    auto before = snapshot();
    EXPECT_EQ(run_boot_passes(0).count, 0u);
    auto after = snapshot();
    EXPECT_EQ(std::memcmp(&after->state, &before->state, sizeof(machine_state)), 0);
}

// ---- Whole instructions without a stop against the checked passes of a debugger ----

struct whole_run_case {
    const char* label;
    std::vector<uint32_t> words; // from start on
    uint64_t most;               // whole instructions at most
    int64_t breakpoint;          // an address to set a code breakpoint at, or -1
    uint64_t expected;           // whole instructions the run takes before it ends
};

const std::vector<uint32_t> loop_words = {add_one,        addu(t1, t1, t0),  xor_(t2, t2, t1),
                                          sll(t3, t2, 3), lw(t4, 0x200, a0), sw(t3, 0x204, a0),
                                          loop_bne,       or_(t6, t6, t4)};

// clang-format off
const whole_run_case whole_run_cases[] = {
    // A loop of ALU work, a load, a store and a BNE with its slot, ended by the limit.
    {"loop_to_the_limit",                  loop_words, 1000, -1, 1000},
    // Ends before the word that is not an inline case, a load the map refuses, a branch whose
    // slot would stop (a refused load, a word not carried out), never between branch and slot.
    {"before_a_word_not_carried_out",      {add_one, add_one, syscall()}, 100, -1, 2},
    {"before_a_refused_load",              {add_one, lw(t4, 0, t7)}, 100, -1, 1},
    {"before_a_branch_with_a_refused_slot", {add_one, beq(zero, zero, 3), lw(t4, 0, t7)}, 100, -1, 1},
    {"before_a_branch_with_a_stopping_slot", {add_one, bne(zero, t5, 3), syscall()}, 100, -1, 1},
    // JAL writes ra before its slot runs: the slot's load lies in IMEM through the ra before the
    // JAL, past it through the one after.
    {"before_a_jal_whose_slot_reads_through_ra", {jal((start + 0x40) >> 2), lw(t4, 0x1FC0, ra)}, 100, -1, 0},
    // What the last instruction wrote to r0 stays there when the run ends before the next one.
    {"r0_as_left_before_a_branch_it_ends_at", {or_(zero, t1, t1), jal((start + 0x40) >> 2), lw(t4, 0x1FC0, ra)}, 100, -1, 1},
    {"r0_as_left_before_a_load_it_ends_at", {or_(zero, t1, t1), lw(t4, 0, t7)}, 100, -1, 1},
    {"r0_as_left_before_a_store_it_ends_at", {or_(zero, t1, t1), sw(t1, 0, s0)}, 100, -1, 1},
    // A load based on r0 reads it as zero, whatever the last instruction wrote there.
    {"load_through_r0_written_before",     {or_(zero, t7, t7), lw(t4, 0x40, zero), add_one, syscall()}, 100, -1, 3},
    // A fetch that is not whole in one block (the cartridge, read byte by byte): JR's slot runs, the
    // word at its target does not.
    {"before_a_fetch_outside_the_blocks",  {jr(t9), nop()}, 100, -1, 1},
    // A store whose last bytes fall past IMEM, where nothing is mapped.
    {"before_a_store_past_the_sp_memories", {add_one, sw(t1, 0, s0)}, 100, -1, 1},
    // Before a breakpoint, and past an address that only shares the breakpoint's filter bit.
    {"before_a_breakpoint",                {add_one, add_one, add_one, add_one}, 100, start + 8, 2},
    {"past_a_breakpoint_of_another_16k",   {add_one, add_one, add_one, add_one}, 4, start + 8 + 0x4000, 4},
};
// clang-format on

void PrintTo(const whole_run_case& c, std::ostream* out) {
    *out << c.label;
}

class WholeRun : public BootShortcuts, public ::testing::WithParamInterface<whole_run_case> {
  protected:
    void load(const whole_run_case& c) {
        load_run({c.label, c.words, 0});
        cpu_state.gpr[t9] = 0xB0000000u;
        cpu_state.gpr[s0] = 0xA4001FFEu;
        cpu_state.gpr[ra] = 0xA4000000u;
        clear_debug_checks();
        if (c.breakpoint >= 0) {
            ASSERT_EQ(insert_code_breakpoint(static_cast<uint64_t>(c.breakpoint)), 0);
        }
    }
    void TearDown() override {
        clear_debug_checks();
        BootShortcuts::TearDown();
    }
};

TEST_P(WholeRun, EndsWhereCheckedPassesWouldLookAndLeavesTheMachineAsThey) {
    const whole_run_case& c = GetParam();
    load(c);
    run_checked_whole_instructions(c.expected);
    if (HasFatalFailure()) return;
    auto expected = snapshot();
    std::string name = static_cast<char*>(mnemonic_buffer);

    load(c);
    EXPECT_EQ(run_boot_whole_instructions(c.most, c.breakpoint >= 0), c.expected);
    auto got = snapshot();
    expect_same_machine(*got, *expected, name);
}

INSTANTIATE_TEST_SUITE_P(Runs, WholeRun, ::testing::ValuesIn(whole_run_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BootShortcuts, WholeRunTakesNothingFromInsideADelaySlot) {
    put_words(start, {beq(zero, zero, 3), add_one, add_one});
    run_one_pass(); // the branch: its slot is pending
    auto before = snapshot();
    EXPECT_EQ(run_boot_whole_instructions(100, false), 0u);
    auto after = snapshot();
    EXPECT_EQ(std::memcmp(&after->state, &before->state, sizeof(machine_state)), 0);
}

// ---- Random programs: both runs against the passes they stand in for ----

// A program of words the runs meet: every inline case and some that go through their cells, on a
// few registers, loads and stores near the ends of the SP memories (some refused, some over the
// program itself), branches and jumps into and around it, and a rare stop.
uint32_t any_register(std::mt19937& random) {
    constexpr uint32_t regs[] = {zero, t0, t1, t2, t3, t4, t5, t6, s1};
    return regs[random() % (sizeof regs / sizeof regs[0])];
}
uint32_t any_immediate(std::mt19937& random) {
    return random() & 0xFFFF;
}
// From a0 (the program's own DMEM): into the program, past DMEM, across the end of IMEM.
uint32_t any_offset(std::mt19937& random) {
    constexpr uint32_t near[] = {0x40, 0x80, 0x200, 0x1FFC, 0x1FFE, 0x2000, 0x0FFE};
    return near[random() % (sizeof near / sizeof near[0])] + 4 * (random() % 8);
}
// Now and then from t7, where nothing is mapped.
uint32_t any_base(std::mt19937& random) {
    return random() % 8 ? a0 : t7;
}

// here: the word's own address; there: another word of the program.
using word_maker = uint32_t (*)(std::mt19937& random, uint32_t here, uint32_t there);
// clang-format off
constexpr word_maker word_makers[] = {
    [](std::mt19937& r, uint32_t, uint32_t) { return addiu(any_register(r), any_register(r), any_immediate(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return addu(any_register(r), any_register(r), any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return or_(any_register(r), any_register(r), any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return xor_(any_register(r), any_register(r), any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return and_(any_register(r), any_register(r), any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return sll(any_register(r), any_register(r), r() % 32); },
    [](std::mt19937& r, uint32_t, uint32_t) { return srl(any_register(r), any_register(r), r() % 32); },
    [](std::mt19937& r, uint32_t, uint32_t) { return lui(any_register(r), any_immediate(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return ori(any_register(r), any_register(r), any_immediate(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return andi(any_register(r), any_register(r), any_immediate(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return lw(any_register(r), any_offset(r), any_base(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return sw(any_register(r), any_offset(r), any_base(r)); },
    [](std::mt19937& r, uint32_t here, uint32_t there) { return bne(any_register(r), any_register(r), branch_offset(here, there)); },
    [](std::mt19937& r, uint32_t here, uint32_t there) { return beq(any_register(r), any_register(r), branch_offset(here, there)); },
    [](std::mt19937&, uint32_t, uint32_t there) { return j(there >> 2); },
    [](std::mt19937&, uint32_t, uint32_t there) { return jal(there >> 2); },
    [](std::mt19937& r, uint32_t, uint32_t) { return jr(r() % 4 ? t8 : t9); }, // t9: the cartridge
    [](std::mt19937&, uint32_t, uint32_t) { return nop(); },
    // Through their cells.
    [](std::mt19937& r, uint32_t, uint32_t) { return slt(any_register(r), any_register(r), any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return sra(any_register(r), any_register(r), r() % 32); },
    [](std::mt19937& r, uint32_t, uint32_t) { return mult(any_register(r), any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return mflo(any_register(r)); },
    [](std::mt19937& r, uint32_t, uint32_t) { return lbu(any_register(r), any_offset(r), a0); },
    [](std::mt19937& r, uint32_t, uint32_t) { return mtc0(any_register(r), 9); }, // Count
    [](std::mt19937& r, uint32_t, uint32_t) { return r() % 2 ? break_() : syscall(); },
};
// clang-format on

std::vector<uint32_t> random_program(std::mt19937& random) {
    std::vector<uint32_t> words(48);
    for (uint32_t n = 0; n < words.size(); ++n) {
        uint32_t there = start + 4 * (random() % words.size());
        words[n] = word_makers[random() % (sizeof word_makers / sizeof word_makers[0])](random, start + 4 * n,
                                                                                        there);
    }
    return words;
}

// The programs of seeds 1 to programs, each loaded twice, the same way, with random registers.
class RandomPrograms : public BootShortcuts {
  protected:
    static constexpr uint32_t programs = 150;
    static constexpr uint64_t most = 2000;

    void load_program(uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<uint32_t> words = random_program(random);
        load_run({"random", words, 0});
        cpu_state.gpr[t8] = start + 4 * (random() % words.size());
        cpu_state.gpr[t9] = 0xB0000000u; // the cartridge: fetched byte by byte
        for (uint32_t r : {t0, t1, t2, t3, t4, t5, t6, s1})
            cpu_state.gpr[r] = random() % 4 ? random() % 64 : random();
        clear_debug_checks();
    }
    void TearDown() override {
        clear_debug_checks();
        BootShortcuts::TearDown();
    }
    std::unique_ptr<whole_machine> expected = std::make_unique<whole_machine>();
    std::unique_ptr<whole_machine> got = std::make_unique<whole_machine>();
};

TEST_F(RandomPrograms, BackToBackPassesLeaveTheMachineAsPassesOneByOne) {
    for (uint32_t seed = 1; seed <= programs; ++seed) {
        SCOPED_TRACE(seed);
        load_program(seed);
        uint64_t passes;
        pass_report one_by_one = run_passes_one_by_one(most, passes);
        snapshot_into(*expected);
        std::string name = static_cast<char*>(mnemonic_buffer);

        load_program(seed);
        boot_passes run = run_boot_passes(most);
        snapshot_into(*got);
        EXPECT_EQ(run.count, passes);
        EXPECT_EQ(run.last.reason, one_by_one.reason);
        EXPECT_EQ(run.last.instruction_address, one_by_one.instruction_address);
        expect_same_machine(*got, *expected, name);
        if (HasFailure()) return;
    }
}

// A whole pass (run_pass without checks) keeps the word from its fetch to its case in registers
// and records the name once: after every pass it leaves the machine's state as the two halves
// leave it, byte for byte (the recorded name's pointer too), and memory at the end.
TEST_F(RandomPrograms, WholePassesLeaveTheMachineAsTheirHalves) {
    std::vector<machine_state> after_halves;
    for (uint32_t seed = 1; seed <= programs; ++seed) {
        SCOPED_TRACE(seed);
        load_program(seed);
        after_halves.clear();
        pass_report halves_report;
        do {
            halves_report = run_one_pass();
            after_halves.push_back(machine);
        } while (halves_report.reason == pass_carried_out && after_halves.size() < most);
        snapshot_into(*expected);
        std::string name = static_cast<char*>(mnemonic_buffer);

        load_program(seed);
        pass_report report;
        for (size_t n = 0; n < after_halves.size(); ++n) {
            report = run_pass(check_none);
            ASSERT_EQ(std::memcmp(&machine, &after_halves[n], sizeof machine), 0) << "after pass " << n;
        }
        EXPECT_EQ(report.reason, halves_report.reason);
        EXPECT_EQ(report.instruction_address, halves_report.instruction_address);
        snapshot_into(*got);
        expect_same_machine(*got, *expected, name);
        if (HasFailure()) return;
    }
}

// The whole run may end sooner than a checked pass would stop; what it ran, they run the same.
TEST_F(RandomPrograms, WholeRunsLeaveTheMachineAsCheckedPasses) {
    for (uint32_t seed = 1; seed <= programs; ++seed) {
        SCOPED_TRACE(seed);
        load_program(seed);
        uint64_t done = run_boot_whole_instructions(most, false);
        snapshot_into(*got);
        EXPECT_LE(done, most);

        load_program(seed);
        run_checked_whole_instructions(done);
        if (HasFatalFailure()) return;
        snapshot_into(*expected);
        expect_same_machine(*got, *expected, static_cast<char*>(mnemonic_buffer));
        if (HasFailure()) return;
    }
}

// ---- The recorded name ----

// The name each kind of cell records, through the halves (after the fetch's "Reading") and
// through a whole pass that records it once: a cell of its own, a copy of the shared "Unknown"
// cell in each table, the names no table holds, and the cells that record none.
TEST_F(BootShortcuts, WholePassRecordsTheNameTheHalvesDo) {
    struct named_word {
        const char* label;
        uint32_t word;
        const char* name;
    };
    const named_word cases[] = {
        {"ORI", ori(t0, t1, 5), "ORI"},
        {"BNE records none", bne(t0, t0, 4), "Reading"},
        {"ANDI records none", andi(t0, t1, 5), "Reading"},
        {"hole in the primary table", 0x06u << 26 | 0x1234, "Unknown"},
        {"hole in SPECIAL", 0x00000001u, "Unknown"},
        {"hole in COP0", 0x40000000u | 0x08u << 21, "Unknown"},
        {"COP1 word that is not ABS", 0x44000000u | 0x10u << 21 | 0x06u, "Unknown CP"},
        {"ABS of another format records none", 0x44000000u | 0x11u << 21 | 0x05u, "Reading"},
        {"NOP", nop(), "NOP"},
        {"SYSCALL", syscall(), "SYSCALL"},
    };
    for (const named_word& c : cases) {
        SCOPED_TRACE(c.label);
        reset_machine_for_test();
        run_flag = 1;
        cpu_state.pc = start;
        put_word(start, c.word);
        run_one_pass();
        machine_state halves = machine;
        EXPECT_STREQ(mnemonic_buffer, c.name);

        reset_machine_for_test();
        run_flag = 1;
        cpu_state.pc = start;
        put_word(start, c.word);
        run_pass(check_none);
        machine_state whole = machine;
        EXPECT_EQ(std::memcmp(&whole, &halves, sizeof whole), 0);
        EXPECT_STREQ(mnemonic_buffer, c.name);
    }
}

// A name noted by a pass is the text wherever the buffer is read, in a copy of the machine too;
// a text written into the buffer stands until a pass notes the next name.
TEST_F(BootShortcuts, RecordedNameReadsAsTheBufferDid) {
    put_words(start, {syscall(), beq(t0, zero, 4)});
    run_one_pass();
    auto copy = snapshot();
    EXPECT_STREQ(copy->state.mnemonic, "SYSCALL");
    EXPECT_STREQ(mnemonic_buffer, "SYSCALL");
    std::strcpy(mnemonic_buffer, "Mine");
    EXPECT_STREQ(mnemonic_buffer, "Mine");
    decoded_instr.word = beq(t0, zero, 4);
    execute_instruction();
    EXPECT_STREQ(mnemonic_buffer, "Mine") << "a case without a name records none";
    fetch_boot_instruction();
    EXPECT_STREQ(mnemonic_buffer, "Reading");
}

} // namespace
