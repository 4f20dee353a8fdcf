// The video interface: every register kept where the picture code reads it (memory.vi_regs,
// big-endian at the documented offsets), and the half-line counter the program waits on.
#include "machine/console/device_parts.h"
#include "machine/console/device_registers.h"
#include "machine/vi_registers.h"

namespace {

constexpr uint32_t half_line_mask = 0x3FFu;
// A field's length before the program sets V_SYNC: NTSC's 525 half-lines.
constexpr uint32_t default_field_half_lines = 525;

uint8_t* vi_storage() {
    return memory.vi_regs;
}

// Any write to V_CURRENT acknowledges the vertical interrupt; the counter runs on.
void write_v_current(uint32_t) {
    clear_mi_interrupt(mi_vi);
}

// Write masks: the fields each register has, as wide as the VI makes them.
constexpr device_register vi_registers[] = {
    {vi_reg::ctrl, "VI_CTRL", 0x0001FFFFu, nullptr, nullptr},
    {vi_reg::origin, "VI_ORIGIN", 0x00FFFFFFu, nullptr, nullptr},
    {vi_reg::width, "VI_WIDTH", 0x00000FFFu, nullptr, nullptr},
    {vi_reg::v_intr, "VI_V_INTR", 0x000003FFu, nullptr, nullptr},
    {vi_reg::v_current, "VI_V_CURRENT", 0, nullptr, write_v_current},
    {vi_reg::burst, "VI_BURST", 0x3FFFFFFFu, nullptr, nullptr},
    {vi_reg::v_sync, "VI_V_SYNC", 0x000003FFu, nullptr, nullptr},
    {vi_reg::h_sync, "VI_H_SYNC", 0x001F0FFFu, nullptr, nullptr},
    {vi_reg::leap, "VI_H_SYNC_LEAP", 0x0FFF0FFFu, nullptr, nullptr},
    {vi_reg::h_video, "VI_H_VIDEO", 0x03FF03FFu, nullptr, nullptr},
    {vi_reg::v_video, "VI_V_VIDEO", 0x03FF03FFu, nullptr, nullptr},
    {vi_reg::v_burst, "VI_V_BURST", 0x03FF03FFu, nullptr, nullptr},
    {vi_reg::x_scale, "VI_X_SCALE", 0x0FFF0FFFu, nullptr, nullptr},
    {vi_reg::y_scale, "VI_Y_SCALE", 0x0FFF0FFFu, nullptr, nullptr},
};
static_assert(registers_are_dense(vi_registers));
static_assert(sizeof vi_registers / sizeof vi_registers[0] * 4 == sizeof memory.vi_regs);

} // namespace

const device_block vi_block = {0x04400000u, vi_registers, 14, vi_storage};

// V_SYNC half-lines make a field; the counter wraps to 0 after the last. The interrupt comes
// as the counter reaches V_INTR. The field bit of an interlaced picture is not kept.
void advance_vi_half_line() {
    uint32_t field = load_register(memory.vi_regs, vi_reg::v_sync) & half_line_mask;
    if (field < 2) field = default_field_half_lines;
    uint32_t line = (load_register(memory.vi_regs, vi_reg::v_current) & half_line_mask) + 1;
    if (line >= field) line = 0;
    store_register(memory.vi_regs, vi_reg::v_current, line);
    if (line == (load_register(memory.vi_regs, vi_reg::v_intr) & half_line_mask)) raise_mi_interrupt(mi_vi);
}

// Blank: the picture off, the interrupt beyond any half-line until the program asks for one.
void power_on_vi() {
    for (uint32_t offset = 0; offset < sizeof memory.vi_regs; offset += 4)
        store_register(memory.vi_regs, offset, 0);
    store_register(memory.vi_regs, vi_reg::v_intr, half_line_mask);
}
