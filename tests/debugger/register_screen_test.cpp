// The register screen and code view in both layouts: every block's texts where they belong.
#include <gtest/gtest.h>

#include <allegro.h>
#include <string>

#include "debugger/drawing.h"
#include "debugger/register_screen.h"
#include "frontend_fixture.h"
#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "support/screen/screen_check.h"

namespace {

struct screen_text {
    int width; // the layout it belongs to
    const char* text;
    int x, y;
    int colour;
};

const std::string zero_bytes_row = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ";

// After reset, with a few registers holding values whose high half must not show.
const screen_text after_reset[] = {
    // General registers: first row, the 114.5 step truncated at 800 wide, sp, the last row.
    {640, "r0: 00000000 ", 5, 5, registers_colour},
    {640, "at: 80000000 ", 112, 5, registers_colour},
    {640, "sp: A4001FFC ", 540, 45, registers_colour},
    {640, "ra: 00000000 ", 112, 55, registers_colour},
    {800, "at: 80000000 ", 119, 5, registers_colour},
    {800, "a2: 00000000 ", 689, 5, registers_colour},
    {800, "sp: A4001FFC ", 119, 45, registers_colour},
    {800, "ra: 00000000 ", 347, 45, registers_colour},
    // Multiply/divide registers, all 64 bits, on the last general-register row.
    {640, "Mult-LO: 0123456789ABCDEF", 219, 55, registers_colour},
    {640, "Mult-HI: FEDCBA9876543210", 433, 55, registers_colour},
    {800, "LO: 0123456789ABCDEF", 461, 45, registers_colour},
    {800, "HI: FEDCBA9876543210", 640, 45, registers_colour},
    // Coprocessor 0: ten-character labels glued to the value.
    {640, "Index:    00000000 ", 5, 75, registers_colour},
    {640, "Random:   0000001F ", 165, 75, registers_colour},
    {640, "Status:   34000000 ", 5, 105, registers_colour},
    {640, "RESERVED: DEADBEEF ", 485, 145, registers_colour},
    {800, "Random:   0000001F ", 167, 65, registers_colour},
    {800, "Status:   34000000 ", 329, 85, registers_colour},
    {800, "Config:   0006E463 ", 167, 95, registers_colour},
    {800, "RESERVED: DEADBEEF ", 167, 125, registers_colour},
    // Floating point: a blank at 640 wide, a colon at 800 wide.
    {640, "f00 00000000 ", 5, 165, registers_colour},
    {640, "f31 55667788 ", 112, 215, registers_colour},
    {800, "f00: 00000000 ", 5, 145, registers_colour},
    {800, "f31: 55667788 ", 347, 185, registers_colour},
    // Code view: bytes from the boot code, zero bytes left out of the character column.
    {640, "Code:A4000040 48 00 69 21 00 00 00 00 00 00 00 00 00 00 00 7E   Hi!~", 5, 230, colour_grey},
    {640, "Code:A4000070 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 41   A", 5, 260, colour_grey},
    {800, "Code:A4000040 48 00 69 21 00 00 00 00 00 00 00 00 00 00 00 7E   Hi!~", 5, 200, colour_grey},
    {800, "Code:A4000060 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   ", 5, 220, colour_grey},
};

struct separators {
    int width, height;
    int first_y, second_y;
};

constexpr separators separator_rows[] = {{640, 480, 225, 270}, {800, 600, 195, 240}};

class RegisterScreenTest : public frontend_test {
  protected:
    void SetUp() override {
        frontend_test::SetUp();
        cpu_state.gpr[1] = 0xFFFFFFFF80000000ull;
        cpu_state.lo = 0x0123456789ABCDEFull;
        cpu_state.hi = 0xFEDCBA9876543210ull;
        cpu_state.cop0[31] = 0x12345678DEADBEEFull;
        cpu_state.fpr[31] = 0x1122334455667788ull;
        memory.sp_dmem[0x40] = 'H';
        memory.sp_dmem[0x42] = 'i';
        memory.sp_dmem[0x43] = '!';
        memory.sp_dmem[0x4F] = '~';
        memory.sp_dmem[0x7F] = 'A';
    }
};

TEST_F(RegisterScreenTest, EveryBlockStandsWhereItsLayoutPutsIt) {
    for (const separators& size : separator_rows) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        run_flag = 1;
        draw_register_screen();
        for (const screen_text& entry : after_reset) {
            if (entry.width == size.width) {
                EXPECT_TRUE(shows_text(entry.text, entry.x, entry.y, entry.colour));
            }
        }
        // Both separators run from x 5 to the width less 5, in green.
        for (int y : {size.first_y, size.second_y}) {
            EXPECT_NE(screen_pixel(4, y), colour_green) << "y " << y;
            EXPECT_EQ(screen_pixel(5, y), colour_green) << "y " << y;
            EXPECT_EQ(screen_pixel(size.width - 5, y), colour_green) << "y " << y;
            EXPECT_NE(screen_pixel(size.width - 4, y), colour_green) << "y " << y;
        }
        // The code view reads mapped memory: the run goes on.
        EXPECT_EQ(run_flag, 1);
    }
}

TEST_F(RegisterScreenTest, ViewPagedIntoUnmappedMemoryShowsZerosAndEndsTheRun) {
    code_view_addr = 0xA4002000u; // just past the signal processor's instruction memory
    run_flag = 1;
    draw_register_screen();
    EXPECT_TRUE(shows_text("Code:A4002000 " + zero_bytes_row, 5, 230, colour_grey));
    EXPECT_TRUE(shows_text("Code:A4002030 " + zero_bytes_row, 5, 260, colour_grey));
    EXPECT_EQ(run_flag, 0);
    EXPECT_EQ(first_refused_access.address, 0xA4002000u);
}

TEST_F(RegisterScreenTest, RowAddressesWrapAtThirtyTwoBits) {
    code_view_addr = 0xFFFFFFE0u; // the last rows reach address 0 again, which is RDRAM
    memory.rdram[0] = 'Z';
    draw_register_screen();
    EXPECT_TRUE(
        shows_text("Code:00000000 5A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   Z", 5, 250, colour_grey));
}

TEST_F(RegisterScreenTest, DrawsOverWhatIsThereWithoutClearing) {
    draw_text("#", 600, 300, colour_yellow); // below the code view, beside the instruction line
    draw_register_screen();
    EXPECT_TRUE(shows_text("#", 600, 300, colour_yellow));
}

} // namespace
