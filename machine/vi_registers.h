// The video interface's register offsets in memory.vi_regs (big-endian 32-bit words), shared by
// the device that keeps them and the picture that reads them.
#pragma once
#include <cstdint>

namespace vi_reg {
// clang-format off
enum : uint32_t {
    ctrl = 0x00,   origin = 0x04,  width = 0x08,   v_intr = 0x0C,  v_current = 0x10, burst = 0x14,   v_sync = 0x18,
    h_sync = 0x1C, leap = 0x20,    h_video = 0x24, v_video = 0x28, v_burst = 0x2C,   x_scale = 0x30, y_scale = 0x34,
};
// clang-format on
} // namespace vi_reg
