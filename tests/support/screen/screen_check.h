// Screen checks for tests that drive the real front end: does the screen show this text here?
#pragma once
#include <functional>
#include <string>

// Opens the library and a graphics mode of the given size with desktop_palette, as start-up
// does (GFX_AUTODETECT, falling back to a window). Returns false when no display is available.
bool open_test_screen(int width, int height);
void close_test_screen();

// The first point where a picture and the text rendered with the library's font disagree:
// has_colour(x, y) tells whether the picture has the text's colour at a screen point. A glyph
// pixel without the colour is missing; when strict, a cell pixel the font leaves empty that has
// the colour is stray. Needs the library (no display).
struct glyph_difference {
    bool found;
    int x, y;
    bool missing;
};
glyph_difference compare_glyphs(const std::string& text, int x, int y, bool strict,
                                const std::function<bool(int, int)>& has_colour);

// Renders text with the same font into a memory bitmap and compares it with the screen at
// (x, y): every pixel of a glyph must have the colour index, and (when strict) the pixels of
// the glyph cells that the font leaves empty must not. Returns an empty string on a match,
// otherwise a description of the first difference.
std::string text_mismatch(const std::string& text, int x, int y, int colour, bool strict = false);

// The colour index of one pixel of the screen.
int screen_pixel(int x, int y);

// Clears the screen to black.
void clear_test_screen();
