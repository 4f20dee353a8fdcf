#include "support/screen/screen_check.h"

#include <allegro.h>
#include <cstdio>

#include "shell/shell_state.h"

namespace {
bool library_started = false;
}

bool open_test_screen(int width, int height) {
    if (!library_started) {
        set_uformat(U_ASCII);
        if (allegro_init() != 0) return false;
        install_keyboard();
        library_started = true;
    }
    screen_width = static_cast<uint16_t>(width);
    screen_height = static_cast<uint16_t>(height);
    if (set_gfx_mode(GFX_AUTODETECT, width, height, 0, 0) != 0 &&
        set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) != 0)
        return false;
    set_palette(desktop_palette);
    clear_to_color(screen, makecol(0, 0, 0));
    return true;
}

void close_test_screen() { set_gfx_mode(GFX_TEXT, 0, 0, 0, 0); }

void clear_test_screen() { clear_to_color(screen, makecol(0, 0, 0)); }

int screen_pixel(int x, int y) { return getpixel(screen, x, y); }

std::string text_mismatch(const std::string& text, int x, int y, int colour, bool strict) {
    int width = text_length(font, text.c_str());
    int height = text_height(font);
    if (width == 0) return {};
    BITMAP* expected = create_bitmap_ex(8, width, height);
    clear_to_color(expected, 0);
    textout_ex(expected, font, text.c_str(), 0, 0, 255, -1);
    std::string problem;
    for (int row = 0; row < height && problem.empty(); ++row) {
        for (int column = 0; column < width && problem.empty(); ++column) {
            bool set = getpixel(expected, column, row) == 255;
            int actual = getpixel(screen, x + column, y + row);
            if ((set && actual != colour) || (strict && !set && actual == colour)) {
                char line[200];
                std::snprintf(line, sizeof line, "\"%s\" at (%d,%d): pixel (%d,%d) is %d, expected %s%d",
                              text.c_str(), x, y, x + column, y + row, actual, set ? "" : "not ", colour);
                problem = line;
            }
        }
    }
    destroy_bitmap(expected);
    return problem;
}
