// The console model's devices: the RCP's interfaces (MI, VI, AI, PI, RI, SI, SP and DP), the
// RDRAM modules and the PIF, served to the console bus through tables of registers, their
// power-on values, the clock the console pass advances them by, and the notes a tool drains.
//
// What is simplified: every DMA completes within the store that starts it, its interrupt raised
// at once and every busy bit already clear when the program next looks; neither the signal nor
// the display processor runs a program (a started task ends at once); the VI draws nothing and
// the AI plays nothing, but both keep their time by the instructions run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/machine_state.h"

// The expansion pak: 8 for the machine powered on next to have 8 MB of RDRAM, 4 (the default)
// for the console's own 4 MB. Kept across resets, like a pak left in the slot; -1 and nothing
// changed for any other number.
int set_console_rdram_megabytes(unsigned megabytes);
unsigned console_rdram_megabytes();

// Every device's power-on values, the RDRAM size from the setting above, the clock started.
void power_on_console_devices();

// What the PIF boot ROM leaves when it hands over to the cartridge's boot code, for the CIC
// family recognised from the boot code's checksum: the general registers, the PIF RAM and the
// PI's domain 1 timing read from the header. An unknown boot code gets the 6102 values and a
// note_unknown_boot_code.
void hand_over_from_pif();

// The CIC families, recognised by the CRC-32 of the image's bytes 0x40..0xFFF (absent bytes
// count as 0).
struct boot_code_family {
    uint32_t checksum;
    const char* name; // "6102/7101"
    uint8_t seed;     // what the PIF leaves in s6 and in the PIF RAM
};
uint32_t boot_code_checksum();
const boot_code_family* find_boot_code_family(uint32_t checksum); // nullptr when unknown

// The device clock, one call per instruction the console runs: one compare while nothing is due.
void run_device_events();
inline void advance_console_devices() {
    console_devices_state& devices = machine.devices;
    if (devices.countdown > 1) {
        --devices.countdown;
        return;
    }
    run_device_events();
}

// What an instruction's tick of the device clock changed, to wind it back when the instruction is
// put back (a branch before its delay slot's stop): a tick that only counted down by its count, one
// that ran the devices' events (a VI half-line, the end of a sound buffer) by the devices' state
// and the MI, VI and AI registers, saved only when that tick is due.
struct device_clock_undo {
    uint32_t countdown;
    bool events_saved;
    console_devices_state devices;
    uint8_t mi_regs[sizeof memory_blocks::mi_regs];
    uint8_t vi_regs[sizeof memory_blocks::vi_regs];
    uint8_t ai_regs[sizeof memory_blocks::ai_regs];
};
void save_device_clock(device_clock_undo* undo); // before the instruction's tick
void wind_back_device_clock(const device_clock_undo& undo);

// Instructions per VI half-line: the RCP's 93.75 MHz over 60 fields of 525 half-lines.
constexpr uint32_t instructions_per_half_line = 93750000u / (60u * 525u);

// The notes, oldest first: 1 and the next note, or 0 when there is none. A full queue keeps its
// notes and counts the ones it could not keep, then reports that count as one note_notes_dropped.
void record_machine_note(machine_note_kind kind, uint32_t value);
int take_machine_note(machine_note* note);
// "signal processor started at A4000040 (not run)", ...; the length of the text, cut to fit.
int format_machine_note(const machine_note& note, char* text, size_t size);
