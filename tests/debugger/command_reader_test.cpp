// read_command on its own: which keys make a command, what each command does, what is echoed.
#include <gtest/gtest.h>

#include <allegro.h>
#include <string>

#include "debugger/command_reader.h"
#include "debugger/drawing.h"
#include "frontend_fixture.h"
#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "support/screen/screen_check.h"

namespace {

struct command_case {
    const char* name;
    const char* keys; // the notation of key_script
    uint64_t s1_before;
    command_code expected;
    uint32_t code_view_after;
    uint64_t s1_after;
    int run_flag_after;
    int echo_column_after;
    size_t keys_taken; // keys of the script; keys past these stay unread
};

constexpr uint32_t view = 0xA4000040u; // code_view_addr and code_view_min after reset

const command_case cases[] = {
    {"s_steps", "s", 0, cmd_step, view, 0, 1, 0, 1},
    {"g_goes", "g", 0, cmd_go, view, 0, 1, 0, 1},
    {"r_redraws", "r", 0, cmd_redraw, view, 0, 1, 0, 1},
    {"f_pages_forward", "f", 0, cmd_redraw, view + 64, 0, 1, 0, 1},
    {"b_stops_at_the_lower_limit", "b", 0, cmd_redraw, view, 0, 1, 0, 1},
    {"t_sets_s1", "t", 0, cmd_redraw, view, 0x30, 1, 0, 1},
    {"t_clears_s1", "t", 0x30, cmd_redraw, view, 0, 1, 0, 1},
    {"t_on_another_value_sets_s1", "t", 0x31, cmd_redraw, view, 0x30, 1, 0, 1},
    {"t_compares_all_64_bits", "t", 0x100000030ull, cmd_redraw, view, 0x30, 1, 0, 1},
    {"q_clears_run_flag", "q", 0, cmd_quit, view, 0, 0, 0, 1},
    {"esc_alone", "{esc}", 0, cmd_none, view, 0, 1, 0, 1},
    {"upper_case_is_no_command", "H{esc}", 0, cmd_none, view, 0, 1, 0, 2},
    {"second_letter_of_a_burst_dropped", "f+f", 0, cmd_redraw, view + 64, 0, 1, 0, 2},
    {"arguments_echoed", "s+x+y", 0, cmd_step, view, 0, 1, 16, 3},
    {"esc_after_a_letter_is_an_argument", "f+{esc}", 0, cmd_redraw, view + 64, 0, 1, 8, 2},
    {"arguments_typed_later_unread", "sx", 0, cmd_step, view, 0, 1, 0, 1},
    // A key without a character fills the slot: letters are dropped, ESC alone ends the call.
    {"characterless_key_fills_the_slot", "{up}qx{esc}", 0, cmd_none, view, 0, 1, 16, 4},
    // F6 held stops the reading; without a command character there is nothing to do.
    {"f6_held_after_a_letter", "f+{f6held}+x", 0, cmd_redraw, view + 64, 0, 1, 0, 2},
    {"f6_released_reads_on", "f+{f6}+x", 0, cmd_redraw, view + 64, 0, 1, 8, 3},
    {"f6_held_over_an_empty_slot", "{up}{f6held}", 0, cmd_none, view, 0, 1, 0, 2},
};

void PrintTo(const command_case& test, std::ostream* out) {
    *out << test.name;
}

class CommandReaderTest : public frontend_test, public ::testing::WithParamInterface<command_case> {};

TEST_P(CommandReaderTest, ReturnsTheCommandAndDoesItsWork) {
    const command_case& test = GetParam();
    cpu_state.gpr[17] = test.s1_before;
    run_flag = 1;
    type(test.keys);
    EXPECT_EQ(read_command(), test.expected);
    EXPECT_EQ(code_view_addr, test.code_view_after);
    EXPECT_EQ(cpu_state.gpr[17], test.s1_after);
    EXPECT_EQ(run_flag, test.run_flag_after);
    EXPECT_EQ(echo_column, test.echo_column_after);
    EXPECT_EQ(scripted_keys_taken(), test.keys_taken);
    EXPECT_EQ(scripted_escapes_taken(), 0u) << "the call waited past its script";
}

INSTANTIATE_TEST_SUITE_P(Keys, CommandReaderTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandReaderTest, EchoesGoToRow460AtBothSizesAndMoveOnAcrossCalls) {
    for (int width : {640, 800}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(use_screen(width, width * 3 / 4));
        echo_column = 0;
        type("s+a");
        read_command();
        EXPECT_TRUE(shows_text("a", 8, 460, colour_grey));
        type("s+x+y");
        read_command();
        EXPECT_TRUE(shows_text("xy", 16, 460, colour_grey));
        EXPECT_EQ(echo_column, 24);
        // The prompt goes to its own row at the bottom.
        EXPECT_TRUE(shows_text(":", 0, width * 3 / 4 - 20, colour_grey));
    }
}

TEST_F(CommandReaderTest, ArgumentsPastTheLineAreNeitherStoredNorEchoed) {
    std::string keys = "s";
    for (int i = 0; i < 300; ++i)
        keys += "+x";
    type(keys);
    EXPECT_EQ(read_command(), cmd_step);
    EXPECT_EQ(echo_column, 255 * 8);
    EXPECT_EQ(scripted_keys_taken(), 301u);
}

TEST_F(CommandReaderTest, BackwardPagesDownToTheLowerLimit) {
    code_view_addr = view + 128;
    type("b");
    read_command();
    type("b");
    read_command();
    type("b");
    read_command();
    EXPECT_EQ(code_view_addr, view);
}

TEST_F(CommandReaderTest, ForwardWrapsAtThirtyTwoBits) {
    code_view_addr = 0xFFFFFFC0u;
    type("f");
    read_command();
    EXPECT_EQ(code_view_addr, 0u);
}

struct help_case {
    int width, height;
    int top;
};

TEST_F(CommandReaderTest, HelpClearsTheScreenAndListsTheKeysInRed) {
    const char* lines[] = {
        "Keys:",
        "s    Step one instruction forward...",
        "g    Go... (Press ESC twice to resume)",
        "b    One data screen backward...",
        "f    One data screen forward...",
        "h    Help",
        "q    Quit",
        "ESC  Hold for emergency exit at anytime",
    };
    for (help_case size : {help_case{640, 480, 380}, help_case{800, 600, 500}}) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        draw_text("old", 300, 10, colour_yellow);
        type("h");
        EXPECT_EQ(read_command(), cmd_help);
        EXPECT_NE(screen_pixel(300 + 1, 10 + 1), colour_yellow);
        int y = size.top;
        for (const char* line : lines) {
            EXPECT_TRUE(shows_text(line, 5, y, colour_red));
            y += 10;
        }
        // The screen was cleared after the prompt was drawn: the prompt is gone too.
        EXPECT_NE(screen_pixel(12, size.height - 16), colour_green);
    }
}

} // namespace
