// The device clock: each device's wait in instructions, and the shortest of them counted down
// by the pass, so an instruction with nothing due costs one compare.
#include <cstring>

#include "machine/console/device_parts.h"

namespace {

bool ai_playing() {
    return machine.devices.ai_queued > 0;
}

// Takes what has run since the wait was set off every device's own wait.
void fold_elapsed(uint32_t elapsed) {
    console_devices_state& devices = machine.devices;
    devices.vi_left = devices.vi_left > elapsed ? devices.vi_left - elapsed : 0;
    if (ai_playing()) devices.ai_left = devices.ai_left > elapsed ? devices.ai_left - elapsed : 0;
}

void schedule() {
    console_devices_state& devices = machine.devices;
    uint32_t wait = devices.vi_left;
    if (ai_playing() && devices.ai_left < wait) wait = devices.ai_left;
    if (wait == 0) wait = 1;
    devices.countdown = wait;
    devices.scheduled = wait;
}

} // namespace

void run_device_events() {
    console_devices_state& devices = machine.devices;
    // A machine that was never powered on starts its clock at its first instruction.
    if (devices.scheduled == 0) {
        if (devices.vi_left == 0) devices.vi_left = instructions_per_half_line;
        schedule();
        return;
    }
    fold_elapsed(devices.scheduled);
    if (devices.vi_left == 0) {
        advance_vi_half_line();
        devices.vi_left = instructions_per_half_line;
    }
    if (ai_playing() && devices.ai_left == 0) end_ai_buffer();
    schedule();
}

// A device has just changed what it waits for, in the middle of a wait: what has already run
// counts, and the instruction doing it still ticks once.
void reschedule_device_events() {
    console_devices_state& devices = machine.devices;
    if (devices.scheduled != 0) fold_elapsed(devices.scheduled - devices.countdown);
    // Mid-wait nothing can have run out; only a clock never started has nothing left.
    if (devices.vi_left == 0) devices.vi_left = instructions_per_half_line;
    if (ai_playing() && devices.ai_left == 0) devices.ai_left = 1;
    schedule();
}

void save_device_clock(device_clock_undo* undo) {
    undo->countdown = machine.devices.countdown;
    undo->events_saved = machine.devices.countdown <= 1;
    if (!undo->events_saved) return;
    undo->devices = machine.devices;
    std::memcpy(undo->mi_regs, memory.mi_regs, sizeof memory.mi_regs);
    std::memcpy(undo->vi_regs, memory.vi_regs, sizeof memory.vi_regs);
    std::memcpy(undo->ai_regs, memory.ai_regs, sizeof memory.ai_regs);
}

void wind_back_device_clock(const device_clock_undo& undo) {
    if (!undo.events_saved) {
        machine.devices.countdown = undo.countdown;
        return;
    }
    machine_note_queue notes = machine.devices.notes; // already the tools' to take
    machine.devices = undo.devices;
    machine.devices.notes = notes;
    std::memcpy(memory.mi_regs, undo.mi_regs, sizeof memory.mi_regs);
    std::memcpy(memory.vi_regs, undo.vi_regs, sizeof memory.vi_regs);
    std::memcpy(memory.ai_regs, undo.ai_regs, sizeof memory.ai_regs);
}
