#include "machine/pass.h"

#include "machine/access.h"
#include "machine/console/console_devices.h"
#include "machine/fault_ahead.h"
#include "machine/instruction_groups.h"

namespace {

// What a branch can change, saved by every checked pass that starts an instruction: the link
// goes to ra or, for JALR, to rd, and r0 is zeroed before every instruction.
struct branch_undo {
    uint32_t pc;
    uint32_t delay_slot_pc;
    int delay_slot_pending;
    uint64_t count;
    unsigned rd;
    uint64_t rd_value;
    uint64_t ra_value;
    uint64_t r0_value;
    // The console's CPU also moves Random, Cause (IP7) and its half of a Count cycle every pass.
    uint64_t random;
    uint64_t cause;
    int count_phase;
    // And its tick of the device clock.
    device_clock_undo device_clock;
};

branch_undo last_branch;

void save_for_undo(uint32_t word) {
    unsigned rd = (word >> 11) & 31u;
    last_branch.pc = cpu_state.pc;
    last_branch.delay_slot_pc = cpu_state.delay_slot_pc;
    last_branch.delay_slot_pending = cpu_state.delay_slot_pending;
    last_branch.count = cpu_state.cop0[cop0_count_register];
    last_branch.rd = rd;
    last_branch.rd_value = cpu_state.gpr[rd];
    last_branch.ra_value = cpu_state.gpr[31];
    last_branch.r0_value = cpu_state.gpr[0];
    last_branch.random = cpu_state.cop0[1];
    last_branch.cause = cpu_state.cop0[13];
    last_branch.count_phase = console_cpu.count_phase;
    if (machine.model == model_console) save_device_clock(&last_branch.device_clock);
}

pass_report stopped_before(pass_reason reason, uint32_t address, uint32_t refused = 0) {
    return {reason, false, 0, 0, address, refused};
}

pass_report stopped_by(pass_reason reason, uint32_t address, const debug_hit& hit) {
    last_debug_hit = hit;
    return stopped_before(reason, address);
}

} // namespace

pass_report run_checked_pass(unsigned checks, uint32_t stop_before) {
    // The console's CPU turns every fault into an exception of its own, stopped before through
    // stop_before; the faults ahead are the boot model's.
    if (machine.model == model_console) checks &= ~unsigned{check_faults};
    uint32_t start = cpu_state.delay_slot_pending == 1 ? cpu_state.delay_slot_pc : cpu_state.pc;
    if ((checks & check_breakpoints) && code_breakpoint_count && cpu_state.delay_slot_pending != 1) {
        debug_hit hit = find_code_breakpoint(cpu_state.pc);
        if (hit.found) return stopped_by(pass_code_breakpoint, start, hit);
    }
    if (checks & check_faults) {
        uint32_t refused;
        if (fetch_refused_ahead(start, &refused)) return stopped_before(pass_refused_access, start, refused);
    }
    uint32_t address = fetch_instruction();
    uint32_t word = decoded_instr.word;
    if (checks & (check_watchpoints | check_faults)) {
        data_access access = instruction_data_access(word);
        if ((checks & check_watchpoints) && watchpoint_count) {
            debug_hit hit = find_watchpoint(access);
            if (hit.found) return stopped_by(pass_watchpoint, address, hit);
        }
        if (checks & check_faults) {
            if (!word_carried_out_ahead(word)) return stopped_before(pass_not_carried_out, address);
            uint32_t refused;
            if (access_refused_ahead(access, &refused))
                return stopped_before(pass_refused_access, address, refused);
        }
    }
    // Only a stop before a slot's instruction needs the branch put back, and only watchpoints,
    // faults and the console's exceptions stopped before stop there: a run with breakpoints alone
    // saves nothing.
    bool slot_may_stop =
        (checks & check_faults) || ((checks & check_watchpoints) && watchpoint_count) || stop_before != 0;
    if (slot_may_stop && !fetched_from_delay_slot()) save_for_undo(word);
    return execute_fetched_instruction(stop_before);
}

void undo_branch_before_slot() {
    cpu_state.gpr[31] = last_branch.ra_value;
    cpu_state.gpr[last_branch.rd] = last_branch.rd_value;
    cpu_state.gpr[0] = last_branch.r0_value;
    cpu_state.pc = last_branch.pc;
    cpu_state.delay_slot_pc = last_branch.delay_slot_pc;
    cpu_state.delay_slot_pending = last_branch.delay_slot_pending;
    cpu_state.cop0[cop0_count_register] = last_branch.count;
    if (machine.model == model_console) {
        cpu_state.cop0[1] = last_branch.random;
        cpu_state.cop0[13] = last_branch.cause;
        console_cpu.count_phase = last_branch.count_phase;
        wind_back_device_clock(last_branch.device_clock);
    }
}

namespace {

// What a back-to-back pass leaves for the end of the run.
struct quiet_pass {
    int result;
    int from_slot;
    uint32_t address;
    uint32_t word;
};

// One back-to-back pass; true when the run goes on after it.
[[gnu::always_inline]] inline bool run_quiet_pass(quiet_pass& pass) {
    pass.from_slot = cpu_state.delay_slot_pending == 1;
    pass.address = boot_fetch_address(pass.from_slot);
    pass.word = read_boot_fetch_word(pass.address);
    cpu_state.gpr[0] = 0;
    pass.result = run_decoded_case(decode_word(pass.address, pass.word), pass.word);
    if (pass.from_slot) cpu_state.delay_slot_pending = 0;
    cpu_state.cop0[cop0_count_register] += 1;
    return pass.result == step_carried_out && run_flag == 1;
}

} // namespace

boot_passes run_boot_passes(uint64_t most) {
    if (most == 0) return {0, {}};
    quiet_pass pass;
    // Counted in a register: the result's own count would be stored on every pass.
    uint64_t count = 0;
    do
        ++count;
    while (run_quiet_pass(pass) && count != most);
    boot_passes run = {count, {}};
    // No case looks at these, and the next pass would overwrite them before it ran.
    const decoded_word& decoded = decode_word(pass.address, pass.word);
    machine.fetch_was_delay_slot = pass.from_slot;
    decoded_instr = decoded.fields;
    const dispatch_cell& cell = *decoded.cell;
    mnemonic_buffer.note(cell.name[0] != '\0' ? cell.name : pass_detail::reading_name);
    run.last = report_pass(pass.result);
    return run;
}
