#include "machine/video_picture.h"

#include "machine/console/console_devices.h"
#include "machine/machine_state.h"

namespace {

uint32_t vi_register(uint32_t offset) {
    const uint8_t* bytes = memory.vi_regs + offset;
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The VI counts half-lines: V_VIDEO's start (bits 25..16) and end (bits 9..0) bound the active
// ones, and each line it sends takes two. Y_SCALE (bits 11..0, 2.10 fixed point) is how far down
// the framebuffer the VI moves for each line it sends, so the framebuffer lines it scans are
// lines * y_scale / 1024. Both divisions round down: a lone half-line starts no line, and a
// framebuffer line the scale reaches only part of the way is not a whole line of the picture.
// An NTSC picture has 474 active half-lines, 237 lines: Y_SCALE 0x400 scans 237 framebuffer
// lines, 0x40D (240 / 237) all 240. The interlace bit is not looked at.
uint32_t scanned_lines(uint32_t v_video, uint32_t y_scale) {
    uint32_t start = v_video >> 16 & 0x3FFu;
    uint32_t end = v_video & 0x3FFu;
    if (end <= start) return 0;
    uint32_t lines = (end - start) / 2;
    return lines * (y_scale & 0xFFFu) / 1024;
}

// RGBA 5551, big-endian: red in bits 15..11, green 10..6, blue 5..1, the alpha bit dropped.
void put_rgba5551(const uint8_t* pixel, uint8_t* rgb) {
    uint32_t value = uint32_t{pixel[0]} << 8 | pixel[1];
    rgb[0] = widen_5_bits(value >> 11);
    rgb[1] = widen_5_bits(value >> 6);
    rgb[2] = widen_5_bits(value >> 1);
}

// RGBA 8888: the bytes R, G, B, A in address order.
void put_rgba8888(const uint8_t* pixel, uint8_t* rgb) {
    rgb[0] = pixel[0];
    rgb[1] = pixel[1];
    rgb[2] = pixel[2];
}

// By video_picture_status.
constexpr const char* picture_problems[] = {
    "",
    "the video interface is off",
    "the picture has no width",
    "the picture has no lines",
    "the framebuffer runs past the end of RDRAM",
};

} // namespace

video_picture video_picture_layout() {
    video_picture picture = {picture_shown, 0, 0, 0, 0, {}};
    uint32_t type = vi_register(vi_reg::ctrl) & 3u;
    if (type == vi_blank || type == vi_reserved) {
        picture.status = picture_video_off;
        return picture;
    }
    picture.bytes_per_pixel = type == vi_rgba5551 ? 2 : 4;
    picture.origin = vi_register(vi_reg::origin) & 0xFFFFFFu;
    picture.width = vi_register(vi_reg::width) & 0xFFFu;
    picture.height = scanned_lines(vi_register(vi_reg::v_video), vi_register(vi_reg::y_scale));
    // 12-bit widths and at most 511 * 4095 / 1024 lines: the product cannot overflow 64 bits,
    // and the framebuffer it gives must fit in the RDRAM installed (8 MB with the expansion pak).
    uint64_t bytes = uint64_t{picture.width} * picture.height * picture.bytes_per_pixel;
    if (picture.width == 0)
        picture.status = picture_no_width;
    else if (picture.height == 0)
        picture.status = picture_no_lines;
    else if (picture.origin + bytes > uint64_t{console_rdram_megabytes()} << 20)
        picture.status = picture_past_rdram;
    return picture;
}

video_picture read_video_picture() {
    video_picture picture = video_picture_layout();
    if (picture.status != picture_shown) return picture;
    size_t pixels = size_t{picture.width} * picture.height;
    picture.rgb.resize(3 * pixels);
    const uint8_t* source = memory.rdram + picture.origin;
    uint8_t* rgb = picture.rgb.data();
    for (size_t n = 0; n < pixels; ++n, source += picture.bytes_per_pixel, rgb += 3) {
        if (picture.bytes_per_pixel == 2)
            put_rgba5551(source, rgb);
        else
            put_rgba8888(source, rgb);
    }
    return picture;
}

const char* video_picture_problem(video_picture_status status) {
    return status < sizeof picture_problems / sizeof picture_problems[0] ? picture_problems[status] : "";
}
