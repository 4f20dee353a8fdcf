// The video interface's picture: its layout from the VI registers (size, format, origin and what
// gives no picture), its pixels widened to 8-bit RGB, and the framebuffer read where it lies.
#include "machine/video_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "machine/console/console_devices.h"
#include "machine/machine_state.h"
#include "support/rom_fixture.h"

namespace {

void set_vi(uint32_t offset, uint32_t value) {
    for (uint32_t k = 0; k < 4; ++k)
        memory.vi_regs[offset + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
}

// The registers a layout depends on; the others stay 0.
struct vi_setting {
    uint32_t ctrl;
    uint32_t origin;
    uint32_t width;
    uint32_t v_video;
    uint32_t y_scale;
};

void set_vi(const vi_setting& setting) {
    set_vi(vi_reg::ctrl, setting.ctrl);
    set_vi(vi_reg::origin, setting.origin);
    set_vi(vi_reg::width, setting.width);
    set_vi(vi_reg::v_video, setting.v_video);
    set_vi(vi_reg::y_scale, setting.y_scale);
}

class VideoPicture : public ::testing::Test {
  protected:
    void SetUp() override { reset_machine_for_test(); }
    void TearDown() override { reset_machine_for_test(); }
};

constexpr uint32_t ntsc_v_video = 0x002501FF; // half-lines 37 to 511: 474, 237 lines
constexpr uint32_t bytes_16 = 320 * 237 * 2;  // the NTSC 16-bit framebuffer that Y_SCALE 1.0 scans

struct layout_case {
    const char* name;
    vi_setting vi;
    video_picture_status status;
    uint32_t width, height, bytes_per_pixel, origin; // checked only for a shown picture
};

void PrintTo(const layout_case& c, std::ostream* out) {
    *out << c.name;
}

// clang-format off
const layout_case layout_cases[] = {
    {"ntsc_16_bit", {0x3202, 0x100000, 320, ntsc_v_video, 0x400}, picture_shown, 320, 237, 2, 0x100000},
    {"ntsc_32_bit", {0x3203, 0x100000, 320, ntsc_v_video, 0x400}, picture_shown, 320, 237, 4, 0x100000},
    {"y_scale_240_over_237_scans_240_lines", {2, 0x100000, 320, ntsc_v_video, 0x40D}, picture_shown, 320, 240, 2, 0x100000},
    {"y_scale_2_scans_twice_the_lines", {2, 0, 640, ntsc_v_video, 0x800}, picture_shown, 640, 474, 2, 0},
    {"y_scale_half_rounds_down", {2, 0, 320, ntsc_v_video, 0x200}, picture_shown, 320, 118, 2, 0},
    {"odd_half_line_starts_no_line", {2, 0, 8, 0x00000005, 0x400}, picture_shown, 8, 2, 2, 0},
    {"bits_above_each_field_are_ignored", {0xFFFFFFFE, 0xFF000400, 0xFFFFF140, 0xFC2501FF | 0xFC00FC00, 0xFFFFF400},
     picture_shown, 320, 237, 2, 0x400},
    {"blank_is_off", {0, 0x100000, 320, ntsc_v_video, 0x400}, picture_video_off, 0, 0, 0, 0},
    {"reserved_type_is_off", {0x3201, 0x100000, 320, ntsc_v_video, 0x400}, picture_video_off, 0, 0, 0, 0},
    {"off_before_any_size_is_judged", {0, 0, 0, 0, 0}, picture_video_off, 0, 0, 0, 0},
    {"width_0", {2, 0, 0, ntsc_v_video, 0x400}, picture_no_width, 0, 0, 0, 0},
    {"width_0x1000_is_0_in_12_bits", {2, 0, 0x1000, ntsc_v_video, 0x400}, picture_no_width, 0, 0, 0, 0},
    {"end_at_start", {2, 0, 320, 0x01000100, 0x400}, picture_no_lines, 0, 0, 0, 0},
    {"end_before_start", {2, 0, 320, 0x01FF0025, 0x400}, picture_no_lines, 0, 0, 0, 0},
    {"one_half_line", {2, 0, 320, 0x00250026, 0x400}, picture_no_lines, 0, 0, 0, 0},
    {"y_scale_0", {2, 0, 320, ntsc_v_video, 0}, picture_no_lines, 0, 0, 0, 0},
    {"y_scale_too_small_for_a_line", {2, 0, 320, 0x00000004, 0x1FF}, picture_no_lines, 0, 0, 0, 0},
    {"ends_on_the_last_byte_of_rdram", {2, rdram_size - bytes_16, 320, ntsc_v_video, 0x400}, picture_shown,
     320, 237, 2, rdram_size - bytes_16},
    {"one_byte_past_rdram", {2, rdram_size - bytes_16 + 1, 320, ntsc_v_video, 0x400}, picture_past_rdram, 0, 0, 0, 0},
    {"32_bit_pixels_are_twice_the_bytes", {3, rdram_size - bytes_16, 320, ntsc_v_video, 0x400}, picture_past_rdram,
     0, 0, 0, 0},
    {"origin_past_rdram", {2, rdram_size, 1, 0x00000002, 0x400}, picture_past_rdram, 0, 0, 0, 0},
    {"largest_fields_are_past_rdram", {3, 0, 0xFFF, 0x000003FF, 0xFFF}, picture_past_rdram, 0, 0, 0, 0},
};
// clang-format on

class VideoPictureLayout : public VideoPicture, public ::testing::WithParamInterface<layout_case> {};

TEST_P(VideoPictureLayout, FromTheRegisters) {
    const layout_case& c = GetParam();
    set_vi(c.vi);
    video_picture picture = read_video_picture();
    EXPECT_EQ(picture.status, c.status) << video_picture_problem(picture.status);
    if (c.status != picture_shown) {
        EXPECT_TRUE(picture.rgb.empty());
        return;
    }
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.bytes_per_pixel, c.bytes_per_pixel);
    EXPECT_EQ(picture.origin, c.origin);
    EXPECT_EQ(picture.rgb.size(), size_t{3} * c.width * c.height);
    EXPECT_TRUE(video_picture_layout().rgb.empty());
}

INSTANTIATE_TEST_SUITE_P(, VideoPictureLayout, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the expansion pak the framebuffer may lie above the first 4 MB.
TEST_F(VideoPicture, AFramebufferAboveFourMegabytesNeedsThePak) {
    constexpr vi_setting high = {2, 0x600000, 320, ntsc_v_video, 0x400};
    set_vi(high);
    EXPECT_EQ(read_video_picture().status, picture_past_rdram);
    ASSERT_EQ(set_console_rdram_megabytes(8), 0);
    memory.rdram[0x600000] = 0xF8; // red's top bits in the first pixel
    video_picture picture = read_video_picture();
    set_console_rdram_megabytes(4);
    ASSERT_EQ(picture.status, picture_shown);
    EXPECT_EQ(picture.rgb[0], widen_5_bits(0xF8 >> 3));
}

TEST(VideoPictureProblem, NamesEachReason) {
    EXPECT_STREQ(video_picture_problem(picture_shown), "");
    EXPECT_STREQ(video_picture_problem(picture_video_off), "the video interface is off");
    EXPECT_STREQ(video_picture_problem(picture_no_width), "the picture has no width");
    EXPECT_STREQ(video_picture_problem(picture_no_lines), "the picture has no lines");
    EXPECT_STREQ(video_picture_problem(picture_past_rdram), "the framebuffer runs past the end of RDRAM");
}

struct pixel_case {
    const char* name;
    uint32_t type; // VI_CTRL's pixel type
    uint8_t bytes[4];
    uint8_t rgb[3];
};

void PrintTo(const pixel_case& c, std::ostream* out) {
    *out << c.name;
}

// clang-format off
const pixel_case pixel_cases[] = {
    {"5551_black", vi_rgba5551, {0x00, 0x00}, {0, 0, 0}},
    {"5551_white", vi_rgba5551, {0xFF, 0xFF}, {255, 255, 255}},
    {"5551_red", vi_rgba5551, {0xF8, 0x00}, {255, 0, 0}},
    {"5551_green", vi_rgba5551, {0x07, 0xC0}, {0, 255, 0}},
    {"5551_blue", vi_rgba5551, {0x00, 0x3E}, {0, 0, 255}},
    {"5551_alpha_alone_is_black", vi_rgba5551, {0x00, 0x01}, {0, 0, 0}},
    {"5551_ones_widen_to_8", vi_rgba5551, {0x08, 0x42}, {8, 8, 8}},
    {"5551_sixteen_widens_to_132", vi_rgba5551, {0x84, 0x20}, {132, 132, 132}},
    {"5551_channels_apart", vi_rgba5551, {0x18, 0x8B}, {24, 16, 41}}, // r 3, g 2, b 5
    {"8888_bytes_in_order", vi_rgba8888, {0x11, 0x22, 0x33, 0x44}, {0x11, 0x22, 0x33}},
    {"8888_alpha_dropped", vi_rgba8888, {0x00, 0x00, 0x00, 0xFF}, {0, 0, 0}},
};
// clang-format on

class VideoPicturePixel : public VideoPicture, public ::testing::WithParamInterface<pixel_case> {};

TEST_P(VideoPicturePixel, WidensTo8BitRgb) {
    const pixel_case& c = GetParam();
    set_vi({c.type, 0x200, 1, 0x00000002, 0x400}); // one pixel at RDRAM 0x200
    for (uint32_t k = 0; k < 4; ++k)
        memory.rdram[0x200 + k] = c.bytes[k];
    video_picture picture = read_video_picture();
    ASSERT_EQ(picture.status, picture_shown);
    ASSERT_EQ(picture.rgb.size(), 3u);
    EXPECT_EQ(picture.rgb[0], c.rgb[0]);
    EXPECT_EQ(picture.rgb[1], c.rgb[1]);
    EXPECT_EQ(picture.rgb[2], c.rgb[2]);
}

INSTANTIATE_TEST_SUITE_P(, VideoPicturePixel, ::testing::ValuesIn(pixel_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each pixel of a 3 x 2 picture carries its own index, and the bytes around it are FF, so a wrong
// stride, line order or origin shows as a wrong value.
TEST_F(VideoPicture, ReadsTheFramebufferLineByLineFromTheOrigin) {
    for (uint32_t type : {uint32_t{vi_rgba5551}, uint32_t{vi_rgba8888}}) {
        SCOPED_TRACE(type);
        uint32_t size = type == vi_rgba5551 ? 2 : 4;
        constexpr uint32_t origin = 0x1000;
        for (uint32_t k = 0; k < 64; ++k)
            memory.rdram[origin - 16 + k] = 0xFF;
        for (uint32_t n = 0; n < 6; ++n) {
            uint8_t* pixel = memory.rdram + origin + n * size;
            if (type == vi_rgba5551) {
                pixel[0] = static_cast<uint8_t>(n << 3); // red n
                pixel[1] = 0;
            } else {
                pixel[0] = static_cast<uint8_t>(n);
                pixel[1] = static_cast<uint8_t>(10 + n);
                pixel[2] = static_cast<uint8_t>(20 + n);
                pixel[3] = 0;
            }
        }
        set_vi({type, origin, 3, 0x00000004, 0x400});
        video_picture picture = read_video_picture();
        ASSERT_EQ(picture.status, picture_shown);
        ASSERT_EQ(picture.width, 3u);
        ASSERT_EQ(picture.height, 2u);
        for (uint32_t n = 0; n < 6; ++n) {
            SCOPED_TRACE(n);
            uint8_t expected_red = type == vi_rgba5551 ? widen_5_bits(n) : static_cast<uint8_t>(n);
            EXPECT_EQ(picture.rgb[3 * n], expected_red);
            EXPECT_EQ(picture.rgb[3 * n + 1], type == vi_rgba5551 ? 0 : 10 + n);
            EXPECT_EQ(picture.rgb[3 * n + 2], type == vi_rgba5551 ? 0 : 20 + n);
        }
    }
}

} // namespace
