// The debugger loop as a user drives it: key scripts typed into the real loop, and what the
// machine, the code view and the message line show when it returns.
#include <gtest/gtest.h>

#include <allegro.h>
#include <string>
#include <vector>

#include "debugger/debugger_loop.h"
#include "debugger/drawing.h"
#include "frontend_fixture.h"
#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "support/screen/screen_check.h"

namespace {

constexpr uint32_t addiu_t0 = 0x25080001u; // ADDIU t0,t0,1: t0 counts the instructions run
constexpr uint32_t break_word = 0x0000000Du;
constexpr uint32_t lh_word = 0x84000000u;    // LH: recognised, not carried out
constexpr uint32_t beq_plus_3 = 0x10000003u; // BEQ r0,r0 to 0xA4000050, taken

enum program_kind : int {
    counting,     // ten ADDIUs, then LH, which ends a run that goes that far
    break_second, // ADDIU, BREAK, then counting on
    break_in_go,  // three ADDIUs, BREAK, then ADDIUs up to LH
    lh_second,    // ADDIU, LH
    branch_first, // BEQ with an ADDIU in its delay slot
};

void load_program(program_kind kind) {
    switch (kind) {
    case counting:
        put_boot_words({addiu_t0, addiu_t0, addiu_t0, addiu_t0, addiu_t0, addiu_t0, addiu_t0, addiu_t0,
                        addiu_t0, addiu_t0, lh_word});
        break;
    case break_second:
        put_boot_words({addiu_t0, break_word, addiu_t0, addiu_t0, addiu_t0, addiu_t0});
        break;
    case break_in_go:
        put_boot_words({addiu_t0, addiu_t0, addiu_t0, break_word, addiu_t0, addiu_t0, addiu_t0, addiu_t0,
                        addiu_t0, addiu_t0, lh_word});
        break;
    case lh_second:
        put_boot_words({addiu_t0, lh_word});
        break;
    case branch_first:
        put_boot_words({beq_plus_3, addiu_t0, addiu_t0, addiu_t0, addiu_t0, addiu_t0});
        break;
    }
}

const std::string prompt_text = "Enter a command (H for help)";
const std::string stop_at_44 = "Breakpoint encountered at PC: A4000044, Press any key to continue";

std::string repeat(const std::string& keys, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += keys;
    return all;
}

struct loop_case {
    const char* name;
    program_kind program;
    std::string keys;
    uint64_t count; // Count after the loop has returned
    uint64_t t0;    // ADDIUs carried out
    uint32_t pc;
    uint32_t code_view_addr;
    uint64_t s1;
    int step_mode;
    std::string message; // what the message line shows at the end
    int message_highlighted;
    size_t escapes; // ESC repeats taken after the script (ESC held down)
};

constexpr uint32_t view = 0xA4000040u;
constexpr uint32_t at(int instructions) {
    return 0xA4000040u + 4u * static_cast<uint32_t>(instructions);
}

const loop_case cases[] = {
    // The first pass executes without waiting for a key.
    {"q_after_the_first_pass", counting, "q", 1, 1, at(1), view, 0, 1, prompt_text, 0, 0},
    {"s_steps", counting, "ssq", 3, 3, at(3), view, 0, 1, prompt_text, 0, 0},
    {"r_b_f_t_h_execute_nothing", counting, "rbfthq", 1, 1, at(1), view + 64, 0x30, 1, prompt_text, 0, 0},
    {"esc_at_the_prompt_after_s_steps", counting, "s{esc}q", 3, 3, at(3), view, 0, 1, prompt_text, 0, 0},
    {"esc_at_the_prompt_after_r_only_redraws", counting, "r{esc}q", 1, 1, at(1), view, 0, 1, prompt_text, 0,
     0},
    // Keys typed too fast: the second command letter of a burst is dropped.
    {"second_letter_of_a_burst_dropped", counting, "s+sq", 2, 2, at(2), view, 0, 1, prompt_text, 0, 0},
    // A key already waiting at the poll is dropped together with the key after it.
    {"waiting_key_dropped_with_the_next", counting, "s!xsq", 2, 2, at(2), view, 0, 1, prompt_text, 0, 0},
    // ESC waiting at the poll ends the run, but the command read in that pass still runs.
    {"waiting_esc_ends_after_the_pass", counting, "s!{esc}s", 3, 3, at(3), view, 0, 1, prompt_text, 0, 0},
    // A key without a character fills the slot; the letter after it is no command.
    {"characterless_key_fills_the_slot", counting, "r{up}s{esc}q", 1, 1, at(1), view, 0, 1, prompt_text, 0,
     0},
    // ESC held down: the key poll ends the run, the prompt's ESC lets one more pass through.
    {"esc_held_in_step_mode", counting, "", 2, 2, at(2), view, 0, 1, prompt_text, 0, 2},
    {"esc_held_after_s", counting, "s", 3, 3, at(3), view, 0, 1, prompt_text, 0, 2},
    {"esc_held_after_r", counting, "r", 1, 1, at(1), view, 0, 1, prompt_text, 0, 2},
    // Go: a key halts the run, ESC as the next key returns to step mode.
    // The typist offers the first ESC at the third empty poll: the prompt's last one after g and
    // the polls of two go passes.
    {"go_then_esc_esc", counting, "g{esc}{esc}q", 4, 4, at(4), view, 0, 1, prompt_text, 0, 0},
    {"go_then_esc_held", counting, "g", 4, 4, at(4), view, 0, 1, prompt_text, 0, 5},
    // Any other second key lets the run go on, here up to the LH at 0xA4000068.
    {"go_then_other_keys_runs_on", counting, "gxy@k", 11, 10, at(11), view, 0, 0,
     "You've reached to an unknown opcode LH at PC A4000068, Press any key to exit", 1, 0},
    {"breakpoint_in_step_mode", break_second, "s@kq", 2, 1, at(2), view, 0, 1, stop_at_44, 1, 0},
    // The kept result shows the breakpoint again on a pass that executes nothing.
    {"breakpoint_shown_again_after_r_esc", break_second, "s@kr{esc}@kq", 2, 1, at(2), view, 0, 1, stop_at_44,
     1, 0},
    // A breakpoint in go mode waits for a key and the run goes on after it.
    {"breakpoint_in_go_mode", break_in_go, "g@k@j", 11, 9, at(11), view, 0, 0,
     "You've reached to an unknown opcode LH at PC A4000068, Press any key to exit", 1, 0},
    {"unknown_opcode_ends_the_run", lh_second, "s@k", 2, 1, at(2), view, 0, 1,
     "You've reached to an unknown opcode LH at PC A4000044, Press any key to exit", 1, 0},
    // Paging the view past the instruction memory ends the run at the next executing pass.
    {"f_126_times_stays_mapped", counting, repeat("f", 126) + "sq", 2, 2, at(2), 0xA4001FC0u, 0, 1,
     prompt_text, 0, 0},
    {"f_127_times_ends_after_s", counting, repeat("f", 127) + "s", 2, 2, at(2), 0xA4002000u, 0, 1,
     prompt_text, 0, 0},
};

void PrintTo(const loop_case& test, std::ostream* out) {
    *out << test.name;
}

class DebuggerLoopTest : public frontend_test, public ::testing::WithParamInterface<loop_case> {};

TEST_P(DebuggerLoopTest, KeysDriveTheRunToThisEnd) {
    const loop_case& test = GetParam();
    load_program(test.program);
    type(test.keys);
    run_flag = 1;
    debugger_loop();
    EXPECT_EQ(run_flag, 0);
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], test.count);
    EXPECT_EQ(cpu_state.gpr[8], test.t0);
    EXPECT_EQ(cpu_state.pc, test.pc);
    EXPECT_EQ(code_view_addr, test.code_view_addr);
    EXPECT_EQ(cpu_state.gpr[17], test.s1);
    EXPECT_EQ(loop_state.step_mode, test.step_mode);
    EXPECT_EQ(scripted_keys_taken(), script_.size()) << "every key of the script was read";
    EXPECT_EQ(scripted_escapes_taken(), test.escapes);
    const int colour = test.message_highlighted ? colour_red : colour_light_red;
    // The unknown-opcode message runs past the right edge; its first 80 characters fit.
    EXPECT_TRUE(shows_text(test.message.substr(0, 80), 0, SCREEN_H - 9, colour));
}

INSTANTIATE_TEST_SUITE_P(Scripts, DebuggerLoopTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebuggerLoopTest, RegistersShownAreOneInstructionBehindTheLine) {
    load_program(counting);
    type("sq");
    run_flag = 1;
    debugger_loop();
    // The s pass drew t0 = 1 (after the first instruction), then showed and ran the second one.
    EXPECT_TRUE(shows_text("t0: 00000001 ", 219, 15, registers_colour));
    EXPECT_TRUE(shows_text("Count:    00000001 ", 165, 95, registers_colour));
    EXPECT_TRUE(shows_text("A4000044    25080001    ADDIU t0,t0,1", 100, 280, colour_magenta));
    EXPECT_TRUE(shows_text(":", 0, 460, colour_grey));
}

TEST_F(DebuggerLoopTest, StoppingAGoRunShowsTheNextInstructionOnly) {
    load_program(counting);
    type("g{esc}{esc}q");
    run_flag = 1;
    debugger_loop();
    // Go passes draw no line; the stop draws the one for pc, over a screen cleared by the last
    // go pass, so nothing else is on that row.
    EXPECT_TRUE(shows_text("A4000050    25080001    ADDIU t0,t0,1", 100, 280, colour_magenta));
}

TEST_F(DebuggerLoopTest, DelaySlotRunsInItsOwnPassAndWaitsThroughIdlePasses) {
    load_program(branch_first);
    type("rs{esc}q");
    run_flag = 1;
    debugger_loop();
    // BEQ in the first pass, nothing after r, the delay slot after s, the target after ESC.
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], 3u);
    EXPECT_EQ(cpu_state.gpr[8], 2u);
    EXPECT_EQ(cpu_state.pc, 0xA4000054u);
    EXPECT_EQ(cpu_state.delay_slot_pending, 0);
}

TEST_F(DebuggerLoopTest, DelaySlotLineShowsTheBranchesPcWithTheSlotsWord) {
    load_program(branch_first);
    type("sq");
    run_flag = 1;
    debugger_loop();
    EXPECT_TRUE(shows_text("A400004C    25080001    ADDIU t0,t0,1", 100, 280, colour_magenta));
}

TEST_F(DebuggerLoopTest, HelpStaysVisibleUnderTheRedrawnParts) {
    load_program(counting);
    type("hq");
    run_flag = 1;
    debugger_loop();
    EXPECT_TRUE(shows_text("Keys:", 5, 380, colour_red));
    EXPECT_TRUE(shows_text("ESC  Hold for emergency exit at anytime", 5, 450, colour_red));
    EXPECT_TRUE(shows_text("A4000040    25080001    ADDIU t0,t0,1", 100, 280, colour_magenta));
    EXPECT_TRUE(shows_text("r0: 00000000 ", 5, 5, registers_colour));
    EXPECT_TRUE(shows_text(prompt_text, 0, 471, colour_light_red));
}

TEST_F(DebuggerLoopTest, LayoutAt800FollowsTheScreenSize) {
    ASSERT_TRUE(use_screen(800, 600));
    load_program(counting);
    type("sq");
    run_flag = 1;
    debugger_loop();
    EXPECT_TRUE(shows_text("A4000044    25080001    ADDIU t0,t0,1", 250, 320, colour_magenta));
    EXPECT_TRUE(shows_text(prompt_text, 0, 591, colour_light_red));
    EXPECT_TRUE(shows_text(":", 0, 580, colour_grey));
}

} // namespace
