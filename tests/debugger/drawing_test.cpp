// The shared drawing operations at both screen sizes: where the bottom rows go, in what colour.
#include <gtest/gtest.h>

#include <allegro.h>
#include <cstring>

#include "debugger/drawing.h"
#include "frontend_fixture.h"
#include "support/screen/screen_check.h"

namespace {

struct bottom_rows {
    int width, height;
    int prompt_y, band_top, message_y;
    int line_x, line_y;
};

constexpr bottom_rows sizes[] = {
    {640, 480, 460, 470, 471, 100, 280},
    {800, 600, 580, 590, 591, 250, 320},
};

class DrawingTest : public frontend_test {};

TEST_F(DrawingTest, MessageBandFillsTheLastTenRowsAndTheMessageSitsInIt) {
    for (const bottom_rows& size : sizes) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        clear_message_band();
        for (int y = size.band_top; y < size.height; ++y) {
            EXPECT_EQ(screen_pixel(0, y), colour_cyan) << "y " << y;
            EXPECT_EQ(screen_pixel(size.width - 1, y), colour_cyan) << "y " << y;
        }
        EXPECT_EQ(screen_pixel(0, size.band_top - 1), makecol(0, 0, 0));

        show_message("Enter a command (H for help)", 0);
        EXPECT_TRUE(shows_text("Enter a command (H for help)", 0, size.message_y, colour_light_red));
        clear_message_band();
        show_message("Breakpoint", 1);
        EXPECT_TRUE(shows_text("Breakpoint", 0, size.message_y, colour_red));
    }
}

TEST_F(DrawingTest, PromptIsAColonWithAnEightBySevenBlockTwoPixelsRightOfIt) {
    for (const bottom_rows& size : sizes) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        draw_prompt();
        EXPECT_TRUE(shows_text(":", 0, size.prompt_y, colour_grey));
        for (int y = size.prompt_y; y <= size.prompt_y + 8; ++y) {
            for (int x = 9; x <= 18; ++x) {
                bool in_block = x >= 10 && x <= 17 && y >= size.prompt_y + 1 && y <= size.prompt_y + 7;
                EXPECT_EQ(screen_pixel(x, y) == colour_green, in_block) << "(" << x << "," << y << ")";
            }
        }
    }
}

TEST_F(DrawingTest, RedrawPutsTheKeptLineBackAtTheInstructionLinePosition) {
    for (const bottom_rows& size : sizes) {
        SCOPED_TRACE(size.width);
        ASSERT_TRUE(use_screen(size.width, size.height));
        // Nothing kept yet: nothing to draw.
        redraw_instruction_line();
        for (int x = 0; x < size.width; ++x)
            ASSERT_EQ(screen_pixel(x, size.line_y + 3), makecol(0, 0, 0)) << "x " << x;

        std::strcpy(instruction_line, "A4000040    3C0DBFC0    LUI t5,BFC0");
        redraw_instruction_line();
        EXPECT_TRUE(shows_text(instruction_line, size.line_x, size.line_y, colour_magenta));
        instruction_line[0] = '\0';
    }
}

TEST_F(DrawingTest, TextKeepsTheBackgroundBetweenItsGlyphs) {
    clear_to_color(screen, colour_yellow);
    draw_text("I", 20, 20, registers_colour);
    EXPECT_TRUE(shows_text("I", 20, 20, registers_colour));
    EXPECT_EQ(screen_pixel(20, 20), colour_yellow); // the corner of the glyph cell is empty
}

} // namespace
