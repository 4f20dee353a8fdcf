// The console model's runs: c and u at full speed, the breakpoints p sets and where they
// stop c, u and go mode, a key that stops a run without being a command, a BREAK met on the
// way, and the marks that show a breakpoint on the instruction line and in the code view.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstdio>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "debugger/command_reader.h"
#include "debugger/debugger_loop.h"
#include "debugger/drawing.h"
#include "debugger/full_speed_run.h"
#include "debugger/instruction_line.h"
#include "machine/cpu_state.h"
#include "machine/debug_checks.h"
#include "support/screen/screen_check.h"
#include "tools/demo_rom/mips_encoder.h"

namespace {

using namespace mips;

constexpr uint32_t at(int word) {
    return 0xA4000040u + 4u * static_cast<uint32_t>(word);
}

enum program_kind : int {
    forever,      // t0 and t1 count up in a loop that never ends
    counted,      // t0 counts to 100, then t1 once, then BREAK
    long_counted, // the same to 20000: runs of many looks, in fast stretches
};

void load_program(program_kind kind) {
    switch (kind) {
    case forever:
        put_boot_words(
            {addiu(t0, t0, 1), addiu(t1, t1, 1), beq(zero, zero, branch_offset(at(2), at(0))), nop()});
        break;
    case counted:
    case long_counted:
        put_boot_words({addiu(t2, zero, kind == counted ? 100 : 20000), addiu(t0, t0, 1),
                        bne(t0, t2, branch_offset(at(2), at(1))), nop(), addiu(t1, t1, 1), break_()});
        break;
    }
}

struct run_case {
    const char* name;
    program_kind program;
    std::vector<uint32_t> breakpoints; // set before the run
    const char* keys;                  // the first pass has run the first word before them
    uint32_t pc;
    uint64_t t0, t1;
    const char* message; // on the message line at the end, highlighted
    size_t breakpoints_after;
};

const run_case run_cases[] = {
    // s shows the second word, p sets a breakpoint there, c comes round to it.
    {"c_stops_at_the_breakpoint_p_set",
     forever,
     {},
     "spcq",
     at(1),
     2,
     1,
     "Breakpoint at PC: A4000044 after 3 instructions",
     1},
    // The second c leaves the breakpoint it stands at and comes round again.
    {"c_leaves_the_breakpoint_it_stands_at",
     forever,
     {},
     "spccq",
     at(1),
     3,
     2,
     "Breakpoint at PC: A4000044 after 4 instructions",
     1},
    // One that lies just ahead of the screen's line stops the first pass.
    {"c_stops_at_once_just_ahead",
     forever,
     {at(1)},
     "cq",
     at(1),
     1,
     0,
     "Breakpoint at PC: A4000044 after 0 instructions",
     1},
    {"u_typed_slowly",
     counted,
     {},
     "uA4000050{enter}q",
     at(4),
     100,
     0,
     "Reached A4000050 after 300 instructions",
     0},
    {"u_in_one_burst",
     counted,
     {},
     "u+a+4+0+0+0+0+5+0+{enter}q",
     at(4),
     100,
     0,
     "Reached A4000050 after 300 instructions",
     0},
    // A breakpoint at u's address stays, and names the stop.
    {"u_onto_a_breakpoint",
     counted,
     {at(4)},
     "uA4000050{enter}q",
     at(4),
     100,
     0,
     "Breakpoint at PC: A4000050 after 300 instructions",
     1},
    // A breakpoint on the way stops u; u's own one is gone.
    {"u_stopped_on_the_way",
     counted,
     {at(2)},
     "uA4000050{enter}q",
     at(2),
     1,
     0,
     "Breakpoint at PC: A4000048 after 1 instruction",
     1},
    // One in a delay slot belongs to its branch and stops nothing.
    {"no_stop_in_a_delay_slot",
     counted,
     {at(3)},
     "uA4000050{enter}q",
     at(4),
     100,
     0,
     "Reached A4000050 after 300 instructions",
     1},
    // Past several looks for a key (q comes only when awaited at the prompt): the stop and the
    // count are those of pass after pass.
    {"c_stops_at_a_breakpoint_after_many_looks",
     long_counted,
     {at(4)},
     "c@q",
     at(4),
     20000,
     0,
     "Breakpoint at PC: A4000050 after 60000 instructions",
     1},
    {"u_passes_one_in_a_delay_slot_many_times",
     long_counted,
     {at(3)},
     "uA4000050{enter}@q",
     at(4),
     20000,
     0,
     "Reached A4000050 after 60000 instructions",
     1},
    // The field's ESC: nothing runs.
    {"u_cancelled", counted, {}, "uA40{esc}q", at(1), 0, 0, nullptr, 0},
    // Go mode stops before the instruction, in step mode.
    {"go_stops_at_the_breakpoint", forever, {}, "spg@q", at(1), 2, 1, "Breakpoint at PC: A4000044", 1},
    {"go_stops_after_u_cancelled",
     forever,
     {at(1)},
     "u{esc}g@q",
     at(1),
     1,
     0,
     "Breakpoint at PC: A4000044",
     1},
    // p twice: set and cleared.
    {"p_twice_clears", forever, {}, "sppq", at(2), 1, 1, nullptr, 0},
};

void PrintTo(const run_case& test, std::ostream* out) {
    *out << test.name;
}

class ConsoleRunTest : public console_frontend_test {};
class ConsoleRuns : public console_frontend_test, public ::testing::WithParamInterface<run_case> {};

TEST_P(ConsoleRuns, KeysRunTheProgramToThisStop) {
    const run_case& test = GetParam();
    load_program(test.program);
    for (uint32_t address : test.breakpoints)
        ASSERT_EQ(insert_code_breakpoint(address), 0);
    type(test.keys);
    debugger_loop();
    EXPECT_EQ(cpu_state.pc, test.pc);
    EXPECT_EQ(cpu_state.gpr[t0], test.t0);
    EXPECT_EQ(cpu_state.gpr[t1], test.t1);
    EXPECT_EQ(code_breakpoint_count, test.breakpoints_after);
    EXPECT_EQ(scripted_keys_taken(), script_.size());
    EXPECT_EQ(scripted_escapes_taken(), 0u);
    if (test.message) {
        EXPECT_TRUE(shows_text(test.message, 0, SCREEN_H - 9, colour_red));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConsoleRuns, ::testing::ValuesIn(run_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleRunTest, AKeyStopsTheRunAndIsNoCommand) {
    load_program(forever);
    // f would page the view forward; the run takes it, after three looks found no key.
    type("cfq");
    debugger_loop();
    EXPECT_EQ(code_view_addr, 0xA4000040u) << "the key was used as a command";
    EXPECT_EQ(scripted_keys_taken(), 3u);
    const uint64_t run = loop_state.executed_passes - 1; // less the first pass
    EXPECT_GE(run, 3u * passes_per_look);
    // Half the run's instructions are the two ADDIUs.
    EXPECT_EQ(cpu_state.gpr[t0] + cpu_state.gpr[t1], (run + 1) / 2 + 1);
    char message[100];
    std::snprintf(message, sizeof message, "Stopped by a key at PC: %08X after %llu instructions",
                  instruction_line_address, static_cast<unsigned long long>(run));
    EXPECT_TRUE(shows_text(message, 0, 471, colour_red));
    // The screen shows the registers as the run left them.
    std::snprintf(message, sizeof message, "t0: %08X ", static_cast<unsigned>(cpu_state.gpr[t0]));
    EXPECT_TRUE(shows_text(message, 219, 15, changed_register_colour));
}

TEST_F(ConsoleRunTest, ABreakShowsItsMessageThenTheCpuTakesIt) {
    load_program(counted);
    type("c@kq");
    debugger_loop();
    EXPECT_TRUE(
        shows_text("Breakpoint encountered at PC: A4000054, Press any key to continue", 0, 471, colour_red));
    // Drawn before the key: the line shows the BREAK the run stopped before.
    EXPECT_TRUE(shows_text("A4000054    0000000D    break", 100, 280, colour_magenta));
    EXPECT_EQ(cpu_state.pc, 0x80000180u);
    EXPECT_EQ(low_half(cpu_state.cop0[14]), at(5)) << "EPC";
    EXPECT_EQ(cpu_state.gpr[t1], 1u);
}

TEST_F(ConsoleRunTest, BreakpointsAreMarkedOnTheLineAndInTheCodeViewAtBothSizes) {
    for (const console_layout& size : {layout_640, layout_800}) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        clear_debug_checks();
        reset_frontend_state();
        power_on_console_cpu();
        run_flag = 1;
        load_program(forever);
        type("spq");
        debugger_loop();
        EXPECT_TRUE(
            shows_text("A4000044    25290001    addiu t1,t1,1", size.line_x, size.line_y, colour_magenta));
        EXPECT_TRUE(shows_text("*", size.line_x - 16, size.line_y, breakpoint_colour));
        // The byte at A4000044 is the view's fifth: the mark takes the blank before it.
        EXPECT_TRUE(shows_text("*", 5 + 8 * (13 + 3 * 4), size.code_y, breakpoint_colour));
        EXPECT_TRUE(shows_text(" ", 5 + 8 * 13, size.code_y, breakpoint_colour)) << "A4000040 has none";

        // Cleared: both marks go.
        clear_debug_checks();
        reset_frontend_state();
        power_on_console_cpu();
        run_flag = 1;
        type("sppq");
        debugger_loop();
        EXPECT_TRUE(shows_text(" ", size.line_x - 16, size.line_y, breakpoint_colour));
        EXPECT_TRUE(shows_text(" ", 5 + 8 * (13 + 3 * 4), size.code_y, breakpoint_colour));
    }
}

TEST_F(ConsoleRunTest, AFullTableSaysSoAndWaitsForAKey) {
    for (uint32_t n = 0; n < code_breakpoint_capacity; ++n)
        ASSERT_EQ(insert_code_breakpoint(0x80001000u + 4 * n), 0);
    instruction_line_address = at(0);
    type("p"); // the key wait takes the ESC that follows the script
    EXPECT_EQ(read_command(), cmd_redraw);
    EXPECT_EQ(code_breakpoint_count, code_breakpoint_capacity);
    EXPECT_TRUE(shows_text("No room for another breakpoint (64 are set), Press any key to continue", 0, 471,
                           colour_red));
    EXPECT_EQ(scripted_escapes_taken(), 1u);
}

TEST_F(ConsoleRunTest, TheStatusLineNamesTheCountTheRateAndThePc) {
    for (const console_layout& size : {layout_640, layout_800}) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        show_run_status(123456789, 93.75e6, 0x80000400u);
        EXPECT_TRUE(shows_text("Running: 123456789 instructions, 93.8 million/s, PC 80000400; a key stops", 0,
                               size.height - 9, colour_light_red));
    }
}

// The documented model keeps its keys: the console's letters are no commands there.
class BootModelKeys : public frontend_test {};

TEST_F(BootModelKeys, TheConsolesLettersAreNoCommands) {
    for (const char* keys : {"c{esc}", "p{esc}", "a1{esc}", "u1{esc}", "v{esc}"}) {
        SCOPED_TRACE(keys);
        instruction_line_address = at(0);
        type(keys);
        EXPECT_EQ(read_command(), cmd_none);
        EXPECT_EQ(code_breakpoint_count, 0u);
        EXPECT_EQ(code_view_addr, 0xA4000040u);
        EXPECT_EQ(scripted_keys_taken(), script_.size());
    }
}

} // namespace
