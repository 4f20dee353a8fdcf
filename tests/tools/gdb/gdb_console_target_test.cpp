// The stub's target on the console model in-process: stops before exceptions (BREAK's always,
// every one while caught) and the exception taken on resume, never a stop inside a delay slot,
// breakpoints and watchpoints on virtual addresses, memory through the TLB, the FPU's control
// registers, the monitor command and the memory map.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/console/console_cop0.h"
#include "machine/console/console_cpu.h"
#include "machine/console/console_devices.h"
#include "machine/cpu_state.h"
#include "machine/machine_state.h"
#include "machine/memory_map.h"
#include "tests/tools/gdb/target_fixture.h"
#include "tools/demo_rom/mips_encoder.h"
#include "tools/gdb/gdb_commands.h"
#include "tools/gdb/gdb_registers.h"
#include "tools/gdb/gdb_target.h"

namespace {

using namespace mips;

// Words the encoder has no function for.
constexpr uint32_t mtc1(uint32_t rt, uint32_t fs) {
    return r_form(opcode::cop1, cop_rs::mt, rt, fs, 0, 0);
}
constexpr uint32_t teq(uint32_t rs, uint32_t rt) {
    return r_form(opcode::special, rs, rt, 0, 0, special_fn::teq);
}
constexpr uint32_t div_s(uint32_t fd, uint32_t fs, uint32_t ft) {
    return r_form(opcode::cop1, cop1_fmt::s, ft, fs, fd, cop1_fn::div);
}
constexpr uint32_t reserved_word = uint32_t{0x1C} << 26;                     // an opcode the VR4300 lacks
constexpr uint32_t cop2_word = r_form(opcode::cop2, cop_rs::mf, 0, 0, 0, 0); // CU2 is clear

// Status.BEV is clear after power-on, so the CPU vectors into RDRAM; a BREAK put there stops a
// run once it has taken the exception.
constexpr uint32_t general_vector = 0x80000180u;

class console_target : public target_test {
  protected:
    void SetUp() override {
        target_test::SetUp();
        power_on_machine(model_console, nullptr);
        put_words(general_vector, {break_()});
    }

    static void load(uint32_t address, const std::vector<uint32_t>& words) {
        for (uint32_t word : words) {
            put_words(address, {word});
            address += 4;
        }
    }
};

uint32_t visible_pc() {
    return low_half(gdb_visible_pc());
}

unsigned cause_code() {
    return (low_half(cpu_state.cop0[cop0_reg::cause]) & cause_bits::exc_code) >> cause_bits::exc_code_shift;
}

bool exception_taken() {
    return (cpu_state.cop0[cop0_reg::status] & status_bits::exl) != 0;
}

constexpr uint64_t tlb_global = 1, tlb_valid = 2, tlb_dirty = 4;

constexpr uint64_t entry_lo(uint32_t physical, uint64_t flags) {
    return (uint64_t{physical >> 12} << 6) | flags;
}

// Virtual 0x0 to 0x1FFF onto physical 0x0 to 0x1FFF, both pages writable: the same bytes as
// kseg0's 0x80000000 on, reached through the TLB.
void map_low_pages() {
    console_cpu.tlb[0] = {0, 0, entry_lo(0, tlb_valid | tlb_dirty | tlb_global),
                          entry_lo(0x1000, tlb_valid | tlb_dirty | tlb_global)};
}

// Virtual 0x00010000 onto physical 0x3000, valid but clean (a store raises Mod); the odd page of
// the pair is invalid.
constexpr uint32_t clean_page = 0x00010000u;
constexpr uint32_t clean_page_physical = 0x3000u;
void map_a_clean_page() {
    console_cpu.tlb[1] = {0, clean_page, entry_lo(clean_page_physical, tlb_valid | tlb_global), tlb_global};
}

// IP2 raised and enabled: the next pass takes the interrupt.
void raise_an_interrupt() {
    cpu_state.cop0[cop0_reg::status] |= status_bits::ie | (1u << 10);
    set_console_interrupt_line(2, true);
}

// The invalid-operation exception enabled, so 0/0 raises FPE.
void enable_invalid_operation() {
    console_cpu.fcr31 = 1u << 11;
}

// ---- Stops before exceptions ----

struct exception_case {
    const char* name;
    std::vector<uint32_t> code; // from boot(0); the last word raises the exception
    uint8_t exception;
    int signal;
    void (*prepare)();
};

namespace exc = exception_code;

// clang-format off
const exception_case exception_cases[] = {
    {"Break", {nop(), break_()}, exc::breakpoint, signal_trap, nullptr},
    {"Syscall", {syscall()}, exc::syscall, signal_trap, nullptr},
    {"Trap", {teq(zero, zero)}, exc::trap, signal_trap, nullptr},
    {"Interrupt", {nop()}, exc::interrupt, signal_trap, raise_an_interrupt},
    {"ReservedInstruction", {nop(), reserved_word}, exc::reserved_instruction, signal_illegal, nullptr},
    {"CoprocessorUnusable", {cop2_word}, exc::coprocessor_unusable, signal_illegal, nullptr},
    {"UnalignedLoad", {lui(t0, 0xA400), lw(t1, 2, t0)}, exc::address_load, signal_segfault, nullptr},
    {"UnalignedStore", {lui(t0, 0xA400), sw(t1, 2, t0)}, exc::address_store, signal_segfault, nullptr},
    {"LoadThroughNoTlbEntry", {lui(t0, 0x0040), lw(t1, 0, t0)}, exc::tlb_load, signal_segfault, nullptr},
    {"StoreThroughNoTlbEntry", {lui(t0, 0x0040), sw(t1, 0, t0)}, exc::tlb_store, signal_segfault, nullptr},
    {"StoreToACleanPage", {lui(t0, clean_page >> 16), sw(t1, 0, t0)}, exc::tlb_modified, signal_segfault,
     map_a_clean_page},
    {"Overflow", {lui(t0, 0x7FFF), ori(t0, t0, 0xFFFF), add(t1, t0, t0)}, exc::overflow, signal_float, nullptr},
    {"FloatingPoint", {div_s(0, 2, 2)}, exc::floating_point, signal_float, enable_invalid_operation},
};
// clang-format on

class console_exception_test : public console_target, public ::testing::WithParamInterface<exception_case> {
  protected:
    // Where the exception is raised.
    uint32_t prepare_case() {
        const exception_case& c = GetParam();
        load(boot(0), c.code);
        if (c.prepare) c.prepare();
        return boot(static_cast<unsigned>(c.code.size() - 1));
    }
};

TEST_P(console_exception_test, CaughtItStopsBeforeWithItsSignalAndTheResumeTakesIt) {
    const exception_case& c = GetParam();
    uint32_t raiser = prepare_case();
    set_exception_catching(true);
    stop_report stop = resume_target(0, nullptr);
    EXPECT_EQ(stop.kind, stop_before_exception);
    EXPECT_EQ(stop.signal, c.signal);
    EXPECT_EQ(visible_pc(), raiser);
    EXPECT_FALSE(exception_taken()) << "nothing of the exception has happened";

    stop = resume_target(0, nullptr);
    EXPECT_EQ(stop.kind, stop_before_exception) << "the handler's BREAK";
    EXPECT_EQ(stop.signal, signal_trap);
    EXPECT_EQ(visible_pc(), general_vector);
    EXPECT_EQ(cause_code(), c.exception);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(raiser));
}

TEST_P(console_exception_test, UncaughtOnlyBreakStopsTheOthersVectorAsOnTheConsole) {
    const exception_case& c = GetParam();
    uint32_t raiser = prepare_case();
    stop_report stop = resume_target(0, nullptr);
    EXPECT_EQ(stop.kind, stop_before_exception);
    EXPECT_EQ(stop.signal, signal_trap);
    if (c.exception == exc::breakpoint) {
        EXPECT_EQ(visible_pc(), raiser);
        EXPECT_FALSE(exception_taken());
        return;
    }
    EXPECT_EQ(visible_pc(), general_vector);
    EXPECT_EQ(cause_code(), c.exception);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(raiser));
}

INSTANTIATE_TEST_SUITE_P(ConsoleTarget, console_exception_test, ::testing::ValuesIn(exception_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(console_target, BreakStopsBeforeTheVectorWithTheTimersAsBeforeItAndAStepTakesIt) {
    load(boot(0), {nop(), break_()});
    EXPECT_EQ(resume_target(0, nullptr).kind, stop_before_exception);
    EXPECT_EQ(visible_pc(), boot(1));
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 30u) << "one pass ran: the NOP's";
    EXPECT_EQ(console_cpu.count_phase, 1);

    // A step from the stop runs the BREAK: the CPU vectors, and the step ends there.
    stop_report stop = resume_target(1, nullptr);
    EXPECT_EQ(stop.kind, stop_step_done);
    EXPECT_EQ(visible_pc(), general_vector);
    EXPECT_EQ(cause_code(), exc::breakpoint);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(boot(1)));
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 29u);

    // The next stop is the handler's own BREAK, before its exception.
    EXPECT_EQ(resume_target(0, nullptr).kind, stop_before_exception);
    EXPECT_EQ(visible_pc(), general_vector);
}

// gdb users skip a BREAK with "set $pc": the exception at the new pc is a stop of its own.
TEST_F(console_target, APcMovedOffTheStopDoesNotTakeTheNextInstructionsException) {
    load(boot(0), {break_(), syscall(), addiu(t0, zero, 1)});
    set_exception_catching(true);
    EXPECT_EQ(resume_target(0, nullptr).kind, stop_before_exception);
    ASSERT_EQ(write_gdb_register(gdb_pc_register, boot(1)), 0);
    EXPECT_EQ(resume_target(0, nullptr).kind, stop_before_exception);
    EXPECT_EQ(visible_pc(), boot(1));
    EXPECT_FALSE(exception_taken());
    ASSERT_EQ(write_gdb_register(gdb_pc_register, boot(2)), 0);
    EXPECT_EQ(resume_target(1, nullptr).kind, stop_step_done);
    EXPECT_EQ(cpu_state.gpr[t0], 1u);
}

TEST_F(console_target, ExceptionInADelaySlotStopsAtItsBranchWithTheBranchUndone) {
    struct slot_case {
        const char* name;
        uint32_t slot_word;
        bool catching;
    };
    const slot_case cases[] = {{"break", break_(), false}, {"caught syscall", syscall(), true}};
    for (const slot_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        load(boot(0), {jal(jump_index(0xA4000100u)), c.slot_word});
        set_exception_catching(c.catching);
        cpu_state.gpr[ra] = 0x1234;
        EXPECT_EQ(resume_target(0, nullptr).kind, stop_before_exception);
        EXPECT_EQ(visible_pc(), boot(0));
        EXPECT_EQ(cpu_state.delay_slot_pending, 0);
        EXPECT_EQ(cpu_state.gpr[ra], 0x1234u) << "the link is put back";
        EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 31u) << "and the branch's cycle";
        EXPECT_EQ(console_cpu.count_phase, 0);

        // The resume runs the branch and takes the slot's exception, as the CPU reports one there.
        resume_target(0, nullptr);
        EXPECT_EQ(visible_pc(), general_vector);
        EXPECT_EQ(cpu_state.cop0[cop0_reg::epc], sign_extend_32(boot(0)));
        EXPECT_NE(cpu_state.cop0[cop0_reg::cause] & cause_bits::bd, 0u);
        EXPECT_EQ(cpu_state.gpr[ra], sign_extend_32(boot(2)));
    }
}

// ---- Continues in fast runs against the checked pass ----

// A watchpoint on bytes no program here touches: the continue then checks every pass, as it did
// before continues ran fast.
constexpr uint32_t untouched = 0x80300000u;

int polls_left;
int interrupt_at_the_third_poll() {
    return --polls_left <= 0;
}

void put_program(uint32_t address, const std::vector<uint32_t>& words) {
    for (uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            poke_byte(address++, static_cast<uint8_t>(word >> shift));
}

// The counted loop: t0 counts to `rounds`, then t3 once, then BREAK.
void counted_loop(uint32_t rounds) {
    put_program(boot(0), {addiu(t2, zero, static_cast<uint16_t>(rounds)), addiu(t0, t0, 1), addu(t1, t1, t0),
                          bne(t0, t2, branch_offset(boot(3), boot(1))), nop(), addiu(t3, t3, 1), break_()});
}

struct continue_case {
    const char* name;
    void (*prepare)();
    // Before the second resume.
    void (*between)();
    interrupt_poll poll;
    stop_kind first_kind; // what the first continue stops at, and where
    uint32_t first_pc;
};

void loop_to_a_breakpoint() {
    counted_loop(3000);
    insert_breakpoint(boot(5));
}
void breakpoint_at_the_loop_head() {
    counted_loop(3000);
    insert_breakpoint(boot(1));
}
void breakpoint_moved_after_the_loop() {
    remove_breakpoint(boot(1));
    insert_breakpoint(boot(5));
}
// The slot of a JAL overflows after about 2000 rounds, caught: the stop puts the JAL back.
void overflow_in_a_slot_caught() {
    put_program(boot(0), {addiu(t0, t0, 1), jal(jump_index(0xA4000100u)), add(t6, t6, t9),
                          beq(zero, zero, branch_offset(boot(3), boot(0))), nop()});
    put_program(0xA4000100u, {jr(ra), nop()});
    cpu_state.gpr[t9] = 0x00100000;
    set_exception_catching(true);
}
void endless_loop() {
    put_program(boot(0), {beq(zero, zero, 0xFFFF), addiu(t0, t0, 1)});
    polls_left = 3;
}

struct continue_end {
    stop_report stop;
    uint32_t pc; // as gdb sees it
    cpu_registers cpu;
    int count_phase;
};

continue_end resume_once(const continue_case& c) {
    stop_report stop = resume_target(0, c.poll);
    return {stop, visible_pc(), cpu_state, console_cpu.count_phase};
}

void expect_same_end(const continue_end& fast, const continue_end& checked, const std::string& label) {
    EXPECT_EQ(fast.stop.kind, checked.stop.kind) << label;
    EXPECT_EQ(fast.stop.signal, checked.stop.signal) << label;
    EXPECT_EQ(fast.pc, checked.pc) << label;
    for (unsigned n = 0; n < 32; ++n) {
        EXPECT_EQ(fast.cpu.gpr[n], checked.cpu.gpr[n]) << label << ": gpr " << n;
        EXPECT_EQ(fast.cpu.cop0[n], checked.cpu.cop0[n]) << label << ": cop0 " << n;
    }
    EXPECT_EQ(fast.cpu.pc, checked.cpu.pc) << label;
    EXPECT_EQ(fast.cpu.delay_slot_pc, checked.cpu.delay_slot_pc) << label;
    EXPECT_EQ(fast.cpu.delay_slot_pending, checked.cpu.delay_slot_pending) << label;
    EXPECT_EQ(fast.cpu.hi, checked.cpu.hi) << label;
    EXPECT_EQ(fast.cpu.lo, checked.cpu.lo) << label;
    EXPECT_EQ(fast.count_phase, checked.count_phase) << label;
}

TEST_F(console_target, ContinuesStopWhereTheCheckedContinueStops) {
    const continue_case cases[] = {
        {"a breakpoint after a long loop, then the BREAK", loop_to_a_breakpoint, nullptr, nullptr,
         stop_software_break, boot(5)},
        {"a breakpoint moved between two continues", breakpoint_at_the_loop_head,
         breakpoint_moved_after_the_loop, nullptr, stop_software_break, boot(1)},
        {"an exception caught in a delay slot, then taken", overflow_in_a_slot_caught, nullptr, nullptr,
         stop_before_exception, boot(1)},
        {"the client's interrupt at the third check", endless_loop, nullptr, interrupt_at_the_third_poll,
         stop_interrupted, boot(0)},
    };
    for (const continue_case& c : cases) {
        continue_end ends[2][3];
        for (int checked = 0; checked < 2; ++checked) {
            SetUp();
            c.prepare();
            if (checked) {
                ASSERT_EQ(insert_watchpoint(watch_write, untouched, 4), 0);
            }
            for (int resume = 0; resume < 3; ++resume) {
                if (resume == 1 && c.between) c.between();
                ends[checked][resume] = resume_once(c);
            }
        }
        EXPECT_EQ(ends[1][0].stop.kind, c.first_kind) << c.name;
        EXPECT_EQ(ends[1][0].pc, c.first_pc) << c.name;
        for (int resume = 0; resume < 3; ++resume)
            expect_same_end(ends[0][resume], ends[1][resume],
                            std::string(c.name) + ", continue " + std::to_string(resume + 1));
    }
}

// The console's bus answers every address (nothing behind one reads 0 and takes no write), so an
// access there neither stops gdb nor ends the run: the program goes on to its BREAK.
TEST_F(console_target, AnAccessNothingAnswersDoesNotStopTheRun) {
    load(boot(0), {lui(t0, 0xA490), lw(t1, 0, t0), addiu(t2, zero, 5), break_()});
    cpu_state.gpr[t1] = 0x55;
    stop_report stop = resume_target(0, nullptr);
    EXPECT_EQ(stop.kind, stop_before_exception);
    EXPECT_EQ(visible_pc(), boot(3));
    EXPECT_EQ(cpu_state.gpr[t1], 0u) << "nothing answers: the load reads 0";
    EXPECT_EQ(cpu_state.gpr[t2], 5u);
}

// ---- Breakpoints and watchpoints on virtual addresses ----

struct match_case {
    const char* name;
    uint32_t target; // jumped to from the boot code; it holds a NOP and a BREAK
    uint64_t breakpoint;
    stop_kind kind;
    uint32_t pc;
};

// clang-format off
const match_case match_cases[] = {
    {"Kseg1BreakpointMeetsTheKseg0Fetch", 0x80001000u, 0xA0001000u, stop_folded_breakpoint, 0x80001000u},
    {"SignExtendedAsGdbSendsIt", 0x80001000u, 0xFFFFFFFF80001000ull, stop_software_break, 0x80001000u},
    {"TlbMappedAliasOfTheByteIsNotMet", 0x80001000u, 0x00001000u, stop_before_exception, 0x80001004u},
    {"TlbMappedAddressMeetsItsOwnFetch", 0x00001000u, 0x00001000u, stop_software_break, 0x00001000u},
    {"Kseg0BreakpointIsNotMetThroughTheTlb", 0x00001000u, 0x80001000u, stop_before_exception, 0x00001004u},
};
// clang-format on

class console_match_test : public console_target, public ::testing::WithParamInterface<match_case> {};

TEST_P(console_match_test, BreakpointStopsOrTheBreakDoes) {
    const match_case& c = GetParam();
    map_low_pages();
    load(boot(0), {lui(t0, c.target >> 16), ori(t0, t0, c.target & 0xFFFF), jr(t0), nop()});
    load(0x80001000u, {nop(), break_()});
    ASSERT_EQ(insert_breakpoint(c.breakpoint), 0);
    stop_report stop = resume_target(0, nullptr);
    EXPECT_EQ(stop.kind, c.kind);
    EXPECT_EQ(stop.signal, signal_trap);
    EXPECT_EQ(visible_pc(), c.pc);
}

INSTANTIATE_TEST_SUITE_P(ConsoleTarget, console_match_test, ::testing::ValuesIn(match_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(console_target, WatchpointsFoldKseg0AndKseg1ButNotATlbMappedAlias) {
    struct watch_case {
        uint32_t watched;
        uint32_t stored; // sw t1, 0(t0) with t0 this address
        bool stops;
    };
    const watch_case cases[] = {
        {0x80001800u, 0xA0001800u, true},  {0xA0001800u, 0x80001800u, true},
        {0x00001800u, 0x00001800u, true},  {0x00001800u, 0x80001800u, false},
        {0x80001800u, 0x00001800u, false},
    };
    for (const watch_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "watch " << c.watched << ", store " << c.stored);
        SetUp();
        map_low_pages();
        load(boot(0), {lui(t0, c.stored >> 16), ori(t0, t0, c.stored & 0xFFFF), sw(t1, 0, t0), break_()});
        ASSERT_EQ(insert_watchpoint(watch_write, c.watched, 4), 0);
        stop_report stop = resume_target(0, nullptr);
        EXPECT_EQ(stop.kind, c.stops ? stop_watchpoint : stop_before_exception);
        EXPECT_EQ(visible_pc(), c.stops ? boot(2) : boot(3));
        EXPECT_EQ(stop.watch_address, c.stops ? c.watched : 0u);
    }
}

// ---- Memory by virtual address ----

TEST_F(console_target, ReadsGoThroughTheTlbWithoutChangingStateAndStopAtAnUnmappedPage) {
    map_a_clean_page();
    put_words(0x80000000u + clean_page_physical + 0xFFC, {0x11223344u});
    uint64_t cop0_before[32];
    std::memcpy(cop0_before, cpu_state.cop0, sizeof cop0_before);
    uint8_t bytes[8] = {};
    EXPECT_EQ(read_target_memory(clean_page + 0xFFC, bytes, 8), 4u) << "the odd page is invalid";
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(read_target_memory(0xFFFFFFFFC0000000ull, bytes, 4), 0u) << "no entry maps kseg2";
    EXPECT_EQ(read_target_memory(0x00400000u, bytes, 4), 0u) << "nor this kuseg page";
    EXPECT_EQ(read_target_memory(0xA4900000u, bytes, 4), 0u) << "nothing answers on the bus";
    EXPECT_EQ(std::memcmp(cop0_before, cpu_state.cop0, sizeof cop0_before), 0)
        << "no BadVAddr, Context or EntryHi";
    EXPECT_EQ(run_flag, 1);
}

TEST_F(console_target, Kseg0AndKseg1AreReadDirectlyInUserModeToo) {
    put_words(0xA0000200u, {0xCAFEF00Du});
    cpu_state.cop0[cop0_reg::status] = 2u << status_bits::ksu_shift; // user mode
    uint8_t bytes[4] = {};
    for (uint64_t address : {uint64_t{0x80000200u}, uint64_t{0xFFFFFFFFA0000200ull}}) {
        EXPECT_EQ(read_target_memory(address, bytes, 4), 4u) << std::hex << address;
        EXPECT_EQ(bytes[0], 0xCA);
    }
    EXPECT_EQ(read_target_memory(0x00000200u, bytes, 4), 0u) << "kuseg is the TLB's, and it maps nothing";
}

TEST_F(console_target, WritesThroughTheTlbAreAllOrNothingAndACleanPageTakesThem) {
    map_a_clean_page();
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(write_target_memory(clean_page + 0xFFC, bytes, 8), -1) << "it runs into the invalid page";
    EXPECT_EQ(word_at(0x80000000u + clean_page_physical + 0xFFC), 0u);
    EXPECT_EQ(write_target_memory(0xB0000000u, bytes, 4), -1) << "the cartridge takes no writes";
    EXPECT_EQ(write_target_memory(clean_page + 0xFFC, bytes, 4), 0) << "the debugger is no store";
    EXPECT_EQ(word_at(0x80000000u + clean_page_physical + 0xFFC), 0x01020304u);
    EXPECT_EQ(run_flag, 1);
}

// ---- Registers ----

TEST_F(console_target, FcsrIsFcr31AndFirTheConsolesFcr0) {
    uint64_t value = 0;
    console_cpu.fcr31 = 0x01000003u;
    ASSERT_EQ(read_gdb_register(gdb_fcsr_register, &value), 0);
    EXPECT_EQ(value, 0x01000003u);
    ASSERT_EQ(write_gdb_register(gdb_fcsr_register, ~uint64_t{0}), 0);
    EXPECT_EQ(console_cpu.fcr31, 0x0183FFFFu) << "only the bits FCR31 has";
    ASSERT_EQ(write_gdb_register(gdb_fir_register, 0), 0);
    ASSERT_EQ(read_gdb_register(gdb_fir_register, &value), 0);
    EXPECT_EQ(value, 0x00000A00u);
}

TEST_F(console_target, RegistersAreTheConsolesAndAPcWriteAbandonsAWideJump) {
    load(boot(0), {lui(t0, 0x4049), mtc1(t0, 2), lui(t1, 0x8000), break_()});
    resume_target(0, nullptr);
    uint64_t value = 0;
    ASSERT_EQ(read_gdb_register(gdb_first_fpr + 2, &value), 0);
    EXPECT_EQ(value, 0x40490000u);
    ASSERT_EQ(read_gdb_register(9, &value), 0);
    EXPECT_EQ(value, 0xFFFFFFFF80000000ull) << "t1 as the console holds it";
    ASSERT_EQ(read_gdb_register(gdb_status_register, &value), 0);
    EXPECT_EQ(value, 0x241000E0u);

    console_cpu.wide_target_pending = 1;
    console_cpu.wide_target = 0x0000000100000000ull;
    ASSERT_EQ(write_gdb_register(gdb_pc_register, 0xFFFFFFFFA4000100ull), 0);
    EXPECT_EQ(console_cpu.wide_target_pending, 0);
    EXPECT_EQ(cpu_state.pc, 0xA4000100u);
}

// ---- monitor catch, and the memory map ----

std::string hex_of(const std::string& text) {
    std::string hex;
    char digits[3];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

std::string reply_to(const std::string& packet) {
    static reply_buffer reply;
    reply.length = 0;
    handle_packet(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), reply);
    return std::string(reinterpret_cast<const char*>(reply.data), reply.length);
}

std::string monitor_reply(const std::string& command) {
    return reply_to("qRcmd," + hex_of(command));
}

TEST_F(console_target, MonitorCatchTurnsCatchingOnAndOffAndSaysSo) {
    const std::string catching = hex_of("catching exceptions\n");
    const std::string not_catching =
        hex_of("not catching exceptions: only BREAK stops before its exception\n");
    EXPECT_EQ(monitor_reply("catch"), not_catching);
    EXPECT_EQ(monitor_reply("catch on"), catching);
    EXPECT_TRUE(exception_catching());
    EXPECT_EQ(monitor_reply("catch"), catching);
    EXPECT_EQ(monitor_reply("catch off"), not_catching);
    EXPECT_FALSE(exception_catching());
    EXPECT_EQ(monitor_reply("catch onn").rfind(hex_of("monitor catch on: "), 0), 0u) << "the help";
    EXPECT_EQ(reply_to("qRcmd,6"), "E01");
    EXPECT_EQ(reply_to("qRcmd,zz"), "E01");
}

TEST_F(target_test, BootModelAnswersNoMonitorCommand) {
    EXPECT_EQ(monitor_reply("catch on"), "");
    EXPECT_FALSE(exception_catching());
}

TEST_F(console_target, MemoryMapHasNoPhysicalViewAndLeavesTheMappedSegmentsToTheTlb) {
    size_t length = 0;
    std::string map(memory_map_description(&length));
    EXPECT_EQ(map.size(), length);
    for (const char* row : {"start=\"0x0\" length=\"0x80000000\"", "start=\"0xa4000000\" length=\"0x1000\"",
                            "type=\"rom\" start=\"0xb0000000\"", "start=\"0xc0000000\" length=\"0x40000000\"",
                            "start=\"0xffffffff80000000\" length=\"0x400000\"",
                            "start=\"0xffffffffc0000000\" length=\"0x40000000\""})
        EXPECT_NE(map.find(row), std::string::npos) << row;
    EXPECT_EQ(map.find("start=\"0x4000000\""), std::string::npos) << "SP DMEM has no physical row";
    EXPECT_EQ(map.substr(map.size() - 14), "</memory-map>\n");
}

TEST_F(console_target, MemoryMapShowsTheExpansionPaksRdram) {
    ASSERT_EQ(set_console_rdram_megabytes(8), 0);
    size_t length = 0;
    std::string map(memory_map_description(&length));
    set_console_rdram_megabytes(4);
    for (const char* row :
         {"start=\"0x80000000\" length=\"0x800000\"", "start=\"0xffffffffa0000000\" length=\"0x800000\""})
        EXPECT_NE(map.find(row), std::string::npos) << row;
    EXPECT_EQ(map.find("length=\"0x400000\""), std::string::npos);
}

} // namespace
