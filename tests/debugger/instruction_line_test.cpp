// The instruction line: pc, the four bytes at the execution address and their disassembly.
#include <gtest/gtest.h>

#include <allegro.h>
#include <string>

#include "debugger/drawing.h"
#include "debugger/instruction_line.h"
#include "frontend_fixture.h"
#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "support/screen/screen_check.h"

namespace {

struct line_case {
    const char* name;
    int width, height;
    int delay_slot_pending;
    const char* expected;
    int x, y;
};

// pc 0xA4000040 holds LUI t5,0xBFC0; the word after it is left zero, the one after that is
// ORI, the delay-slot instruction when one is pending.
const line_case cases[] = {
    {"at_640", 640, 480, 0, "A4000040    3C0DBFC0    LUI t5,BFC0", 100, 280},
    {"at_800", 800, 600, 0, "A4000040    3C0DBFC0    LUI t5,BFC0", 250, 320},
    {"delay_slot", 640, 480, 1, "A4000040    35AD0001    ORI t5,t5,1", 100, 280},
};

void PrintTo(const line_case& test, std::ostream* out) {
    *out << test.name;
}

class InstructionLineTest : public frontend_test, public ::testing::WithParamInterface<line_case> {};

TEST_P(InstructionLineTest, DrawsAndKeepsTheLineInMagenta) {
    const line_case& test = GetParam();
    ASSERT_TRUE(use_screen(test.width, test.height));
    put_boot_words({0x3C0DBFC0u, 0x00000000u, 0x35AD0001u});
    cpu_state.delay_slot_pending = test.delay_slot_pending;
    cpu_state.delay_slot_pc = 0xA4000048u;
    show_instruction_line();
    EXPECT_TRUE(shows_text(test.expected, test.x, test.y, colour_magenta));
    EXPECT_EQ(std::string(instruction_line), test.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, InstructionLineTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstructionLineTest, UnmappedWordShowsZeroBytesAndEndsTheRun) {
    cpu_state.pc = 0xA4002000u;
    run_flag = 1;
    show_instruction_line();
    EXPECT_EQ(std::string(instruction_line), "A4002000    00000000    NOP");
    EXPECT_EQ(run_flag, 0);
}

} // namespace
