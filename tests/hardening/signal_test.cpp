// Signals on the real binary. An interrupt, wherever it finds the debugger (the entry-address
// pause, the prompt, go mode, a message's key wait), ends it through shutdown with status 0; the
// library's own handler, which would print its shutdown line and die, never gets it. A fault
// signal releases the screen and keyboard and then ends the process by that same signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "debugger_process.h"
#include "support/rom_fixture.h"

namespace {

enum class boot_code { nop, endless_loop, breakpoint };

rom_image_fixture image_for(boot_code code) {
    rom_image_fixture image = rom_image_fixture::with_header(0x80000400u, 4096);
    if (code == boot_code::endless_loop) image.put_words(0x40, {0x09000010u, 0}); // J A4000040, NOP
    if (code == boot_code::breakpoint) image.put_words(0x40, {0x0000000Du});      // BREAK
    return image;
}

const screen_text entry_address = {"Rom PC is 80000400", 0, 70, palette_yellow};
const screen_text breakpoint_message = {"Breakpoint encountered at PC: A4000040, Press any key to continue",
                                        0, 471, palette_red};
// Go mode draws the message line on every pass but never the ":" prompt.
const screen_text no_prompt = {":", 0, 460, palette_grey, false};

struct signal_case {
    const char* name;
    boot_code code;
    const char* keys; // typed once the prompt shows, or "" to type nothing
    std::vector<screen_text> state;
    int signal_number;
    bool ends_by_signal; // false: exits with status 0
};

void PrintTo(const signal_case& test, std::ostream* out) {
    *out << test.name;
}

class SignalTest : public ::testing::TestWithParam<signal_case> {
  protected:
    void SetUp() override {
        if (std::system("command -v Xvfb xdotool xwd xwdtopnm >/dev/null 2>&1") != 0)
            GTEST_FAIL() << "needs Xvfb, xdotool, xwd and netpbm (scripts/setup installs them)";
    }
};

TEST_P(SignalTest, EndsAsItShould) {
    const signal_case& test = GetParam();
    temp_file rom(image_for(test.code), false);
    x_server server(640, 480);
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    debugger_process program(server, {MIVORA_BINARY, rom.path()});

    if (test.keys[0] != '\0') {
        ASSERT_EQ(wait_for_screen(server, {prompt_shown, prompt_message}), "");
        ASSERT_TRUE(server.type_key(test.keys));
    }
    ASSERT_EQ(wait_for_screen(server, test.state), "") << "the debugger never reached the state";
    program.send_signal(test.signal_number);
    ASSERT_TRUE(program.wait_for_exit(20000)) << "still running after the signal";

    if (test.ends_by_signal) {
        EXPECT_EQ(program.end_signal(), test.signal_number);
    } else {
        EXPECT_EQ(program.end_signal(), 0);
        EXPECT_EQ(program.exit_status(), 0);
    }
    EXPECT_EQ(program.out(), welcome_text);
    EXPECT_EQ(program.err().find("Shutting down Allegro"), std::string::npos) << program.err();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(
        signal_case{
            "interrupt_in_the_entry_address_pause", boot_code::nop, "", {entry_address}, SIGINT, false},
        signal_case{
            "interrupt_at_the_prompt", boot_code::nop, "", {prompt_shown, prompt_message}, SIGINT, false},
        signal_case{
            "interrupt_in_go_mode", boot_code::endless_loop, "g", {prompt_message, no_prompt}, SIGINT, false},
        signal_case{
            "interrupt_in_a_message_wait", boot_code::breakpoint, "", {breakpoint_message}, SIGINT, false},
        signal_case{
            "segfault_in_go_mode", boot_code::endless_loop, "g", {prompt_message, no_prompt}, SIGSEGV, true},
        signal_case{"illegal_instruction_at_the_prompt", boot_code::nop, "", {prompt_shown}, SIGILL, true},
        signal_case{"arithmetic_fault_in_a_message_wait",
                    boot_code::breakpoint,
                    "",
                    {breakpoint_message},
                    SIGFPE,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen-size message waits for its key on the terminal with echo and line editing off;
// a signal there must give the terminal back as it was.
struct terminal_case {
    const char* name;
    int signal_number;
    bool ends_by_signal;
};

void PrintTo(const terminal_case& test, std::ostream* out) {
    *out << test.name;
}

class TerminalSignalTest : public ::testing::TestWithParam<terminal_case> {};

constexpr tcflag_t line_modes = ICANON | ECHO;

TEST_P(TerminalSignalTest, LeavesTheTerminalAsItWas) {
    const terminal_case& test = GetParam();
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    int user_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(user_side, 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(user_side, &before), 0);
    ASSERT_EQ(before.c_lflag & line_modes, line_modes);

    temp_file rom(image_for(boot_code::nop), false);
    x_server server(640, 480);
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    debugger_process program(server, {MIVORA_BINARY, rom.path(), "1"}, {}, user_side);
    struct termios during = before;
    for (long waited = 0; waited < 20000 && (during.c_lflag & line_modes) != 0 && program.running();
         waited += 20) {
        x_session_detail::pause_milliseconds(20);
        tcgetattr(user_side, &during);
    }
    ASSERT_EQ(during.c_lflag & line_modes, 0u) << "the key wait never took the terminal: " << program.out();

    program.send_signal(test.signal_number);
    ASSERT_TRUE(program.wait_for_exit(20000)) << "still running after the signal";
    struct termios after;
    ASSERT_EQ(tcgetattr(user_side, &after), 0);
    EXPECT_EQ(after.c_lflag & line_modes, line_modes);
    if (test.ends_by_signal) {
        EXPECT_EQ(program.end_signal(), test.signal_number);
    } else {
        EXPECT_EQ(program.exit_status(), 0);
    }
    EXPECT_EQ(program.out(),
              welcome_text + "Setting screen size to: WIDTH=800 HEIGHT=600\nPress any key to continue...");
    close(user_side);
    close(terminal);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest,
                         ::testing::Values(terminal_case{"interrupt", SIGINT, false},
                                           terminal_case{"segfault", SIGSEGV, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
