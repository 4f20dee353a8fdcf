// The picture the video interface shows: its size and pixel format from the VI registers, its
// pixels from the framebuffer in RDRAM, as 8-bit RGB. The tracer writes it to a file; the
// debugger can show it. Read from the registers and RDRAM as they are, with no side effect.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/vi_registers.h"

// VI_CTRL bits 1..0.
enum vi_pixel_type : uint32_t { vi_blank = 0, vi_reserved = 1, vi_rgba5551 = 2, vi_rgba8888 = 3 };

enum video_picture_status : uint8_t {
    picture_shown,
    picture_video_off,  // the pixel type is blank or reserved: the VI sends no picture
    picture_no_width,   // VI_WIDTH is 0
    picture_no_lines,   // V_VIDEO's end is not past its start by a line, or Y_SCALE makes it none
    picture_past_rdram, // the framebuffer does not lie wholly in RDRAM
};

struct video_picture {
    video_picture_status status;
    uint32_t width;           // pixels per line: VI_WIDTH, also the framebuffer's line length
    uint32_t height;          // framebuffer lines the VI scans
    uint32_t origin;          // RDRAM address of the first pixel
    uint32_t bytes_per_pixel; // 2 or 4
    std::vector<uint8_t> rgb; // R, G, B per pixel, line by line; empty unless the picture is shown
};

// The picture's layout from the registers alone (rgb stays empty). The height is
// ((v_end - v_start) / 2) * y_scale / 1024 in whole numbers: see video_picture.cpp.
video_picture video_picture_layout();

// The layout and, when it is shown, its pixels.
video_picture read_video_picture();

// Why there is no picture, as a phrase ("the video interface is off"); "" for a shown one.
const char* video_picture_problem(video_picture_status status);

// A 5-bit channel widened to 8 bits: its top bits repeated below it, so 0 stays 0 and 31 is 255.
constexpr uint8_t widen_5_bits(uint32_t channel) {
    return static_cast<uint8_t>((channel & 31u) << 3 | (channel & 31u) >> 2);
}
