// What a branch can change, saved before it runs, so that a stop found before its delay slot's
// instruction can be reported before the branch: the link goes to ra or, for JALR, to rd, and r0
// is zeroed before every pass. The console's CPU also moves Random, Cause (IP7), its half of a
// Count cycle and its tick of the device clock. One record for the checked pass and the console's
// fast stretches, which both stop there.
#pragma once
#include <cstdint>

#include "machine/console/console_cop0.h"
#include "machine/console/console_cpu.h"
#include "machine/console/console_devices.h"
#include "machine/cpu_state.h"

struct branch_undo {
    uint32_t pc;
    uint32_t delay_slot_pc;
    int delay_slot_pending;
    unsigned rd;
    uint64_t rd_value;
    uint64_t ra_value;
    uint64_t r0_value;
    uint64_t count;
    uint64_t random;
    uint64_t cause;
    int count_phase;
    device_clock_undo device_clock;
};

// The registers only, for a fast stretch, whose timers wait for its end. The pc comes from the
// caller: read back just after the last pass wrote it, beside the slot's address, it cost a stall.
inline void save_branch_registers(branch_undo& saved, uint32_t word, uint32_t pc) {
    unsigned rd = (word >> 11) & 31u;
    saved.pc = pc;
    saved.delay_slot_pc = cpu_state.delay_slot_pc;
    saved.delay_slot_pending = cpu_state.delay_slot_pending;
    saved.rd = rd;
    saved.rd_value = cpu_state.gpr[rd];
    saved.ra_value = cpu_state.gpr[31];
    saved.r0_value = cpu_state.gpr[0];
}

// All of it, before the branch word runs.
inline void save_branch(branch_undo& saved, uint32_t word) {
    save_branch_registers(saved, word, cpu_state.pc);
    saved.count = cpu_state.cop0[cop0_reg::count];
    saved.random = cpu_state.cop0[cop0_reg::random];
    saved.cause = cpu_state.cop0[cop0_reg::cause];
    saved.count_phase = console_cpu.count_phase;
    if (machine.model == model_console) save_device_clock(&saved.device_clock);
}

// Puts back what the record holds; the boot model has only the registers, the slot and Count.
void undo_branch(const branch_undo& saved);
