// Many console passes in one call, for a driver that looks at nothing between them. Most of the
// run goes in fast stretches: passes that can meet no timer or device event, so that Count,
// Random and the device clock are brought up to date once at the end of the stretch, by
// arithmetic, to the values pass after pass would have left; and that run only words which
// neither read nor change those (no COP0 word, no device access, no exception). Anything else
// ends the stretch before it changes anything, and the word gets a whole pass.
#include <cstdint>

#include "machine/branch_undo.h"
#include "machine/console/console_bus.h"
#include "machine/console/console_cases.h"
#include "machine/console/console_cpu.h"
#include "machine/console/console_devices.h"
#include "machine/console/simple_cases.h"
#include "machine/console/translation_window.h"
#include "machine/debug_checks.h"

using namespace console_model;

namespace {

constexpr uint64_t count_mask = 0xFFFFFFFFu;
constexpr uint64_t random_mask = 0x3F;

// Random after `steps` of advance_cop0_timers: down to Wired (through the 6-bit field), then
// round the cycle 31 .. Wired.
uint64_t random_after(uint64_t random, uint64_t wired, uint64_t steps) {
    uint64_t to_wired = (random - wired) & random_mask;
    if (steps <= to_wired) return (random - steps) & random_mask;
    steps -= to_wired + 1; // the step from Wired lands on 31
    uint64_t cycle = ((random_start - wired) & random_mask) + 1;
    return (random_start - steps % cycle) & random_mask;
}

// Values a debugger may have written that the timers' arithmetic does not cover; whole passes
// put them into their fields.
bool timers_in_range() {
    const uint64_t* cop0 = cpu_state.cop0;
    return cop0[cop0_reg::count] <= count_mask && cop0[cop0_reg::compare] <= count_mask &&
           cop0[cop0_reg::random] <= random_mask && cop0[cop0_reg::wired] <= random_mask &&
           (console_cpu.count_phase == 0 || console_cpu.count_phase == 1);
}

// The passes before the next one whose timer step makes Count reach Compare.
uint64_t passes_before_compare() {
    uint64_t increments = (cpu_state.cop0[cop0_reg::compare] - cpu_state.cop0[cop0_reg::count]) & count_mask;
    if (increments == 0) increments = count_mask + 1;
    // With the phase at 1 the very next pass advances Count.
    uint64_t matching_pass = 2 * increments - (console_cpu.count_phase == 1 ? 1 : 0);
    return matching_pass - 1;
}

// How many passes a fast stretch may run from here: none while an interrupt waits, r0 holds a
// debugger's value (a stop before an exception would have to keep it), a wide jump target is
// pending or the timers hold values out of their fields; else up to the next device event and the
// next Compare match, both left to whole passes.
uint64_t fast_passes_allowed(uint64_t limit) {
    if (cpu_state.gpr[0] != 0 || console_cpu.wide_target_pending || !timers_in_range() || interrupt_pending())
        return 0;
    uint32_t countdown = machine.devices.countdown;
    if (countdown <= 1) return 0;
    uint64_t allowed = countdown - 1;
    if (uint64_t before = passes_before_compare(); before < allowed) allowed = before;
    return allowed < limit ? allowed : limit;
}

struct timer_values {
    uint64_t random;
    uint64_t count;
    int count_phase;
};

// The timers after `passes` whole passes from the values they hold, none of them meeting an
// event.
timer_values timers_after(uint64_t passes) {
    const uint64_t* cop0 = cpu_state.cop0;
    uint64_t phase = static_cast<uint64_t>(console_cpu.count_phase);
    return {random_after(cop0[cop0_reg::random], cop0[cop0_reg::wired], passes),
            (cop0[cop0_reg::count] + (passes + phase) / 2) & count_mask,
            static_cast<int>((phase + passes) & 1)};
}

// What `passes` whole passes would have done to the timers and the device clock.
void catch_up(uint64_t passes) {
    timer_values timers = timers_after(passes);
    cpu_state.cop0[cop0_reg::random] = timers.random;
    cpu_state.cop0[cop0_reg::count] = timers.count;
    console_cpu.count_phase = timers.count_phase;
    machine.devices.countdown -= static_cast<uint32_t>(passes);
}

// What a branch can change, as it was before the last pass outside a delay slot that started a
// whole instruction.
branch_undo saved_branch;

// What a run's driver looks at beyond the tracer's: the tracer's notes end its runs; a debugger's
// breakpoints stop them before a fetch; gdb counts whole instructions and puts a branch back.
struct run_rules {
    bool notes_end_run;
    bool breakpoints;
    bool whole_instructions;
};

constexpr uint64_t nothing_saved = ~uint64_t{0};

// Up to `allowed` passes of deferrable words whose fetch and data lie in the windows current now;
// the passes run. The first word that cannot run here is left as it was.
template <run_rules rules>
uint64_t run_fast_stretch(const trusted_window& fetch, uint64_t allowed, console_checked_run& run) {
    // The watch registers are read on the whole path only.
    bool watching = watch_armed();
    trusted_windows.load = watching ? trusted_window{} : trust(console_windows.load);
    trusted_windows.store = watching ? trusted_window{} : trust(console_windows.store);
    trusted_windows.running = true;

    // The fetch window's stretch lies in the sign-extended 32-bit space: its offsets fit 32 bits.
    const uint32_t fetch_first = low_half(fetch.first);
    const uint32_t fetch_size = static_cast<uint32_t>(fetch.size);
    const uint8_t* const fetch_host = fetch.host;
    uint64_t left = allowed;
    const uint32_t countdown_at_start = machine.devices.countdown;
    // The pass into the stretch whose branch was saved; its timers are known once the stretch ends.
    uint64_t saved_at = nothing_saved;
    uint64_t slot_passes = 0;
    uint32_t last_word = 0;
    for (; left != 0; --left) {
        int slot = cpu_state.delay_slot_pending == 1;
        uint32_t here = slot ? cpu_state.delay_slot_pc : cpu_state.pc;
        // Only a jump has set it, to be met by a fetch at its low half.
        if (console_cpu.wide_target_pending) break;
        uint32_t offset = here - fetch_first;
        if (offset >= fetch_size || (here & 3)) break;
        if constexpr (rules.breakpoints) {
            if (!slot && code_breakpoint_may_be_at(here) && find_code_breakpoint(here).found) break;
        }
        const decoded_word& decoded = decode_console_word(here, load_big_endian_32(fetch_host + offset));
        if (!decoded.deferrable) break;
        if constexpr (rules.whole_instructions) {
            // The timers are the stretch's start values, brought to this pass once it ends.
            if (!slot && decoded.sets_up_slot) {
                save_branch_registers(saved_branch, decoded.fields.word, here);
                saved_at = allowed - left;
            }
        }
        console_cpu.last_data_access = {};
        console_pass.here = here;
        console_pass.in_slot = slot;
        console_pass.slot_set = 0;
        int code = run_decoded_word(decoded);
        cpu_state.gpr[0] = 0; // a write to r0 is discarded
        if (code != no_exception) [[unlikely]]
            break;
        last_word = decoded.fields.word;
        if (slot && !console_pass.slot_set) cpu_state.delay_slot_pending = 0;
        if constexpr (rules.whole_instructions) slot_passes += cpu_state.delay_slot_pending == 1;
    }
    uint64_t passes = allowed - left;
    run.slot_passes += slot_passes;
    // The fetch record and the split word as the last pass left them (a simple case reads the
    // decoded word's own split).
    if (passes) {
        start_fetch_record(console_cpu.fetch, console_pass.here, console_pass.in_slot);
        split_instruction(last_word, decoded_instr);
    }
    console_pass = {};
    trusted_windows = {};
    if (rules.whole_instructions && saved_at != nothing_saved) {
        timer_values timers = timers_after(saved_at);
        saved_branch.random = timers.random;
        saved_branch.count = timers.count;
        saved_branch.count_phase = timers.count_phase;
        saved_branch.cause = cpu_state.cop0[cop0_reg::cause];
        // No device event falls inside a stretch: each of its passes only counted down.
        saved_branch.device_clock.countdown = countdown_at_start - static_cast<uint32_t>(saved_at);
        saved_branch.device_clock.events_saved = false;
    }
    if (passes) catch_up(passes);
    return passes;
}

// A stretch in the current fetch window. Every fetch of it lies in the window: with no breakpoint
// there, the stretch that looks for none runs.
template <run_rules rules> uint64_t run_stretch(uint64_t allowed, console_checked_run& run) {
    const trusted_window fetch = trust(console_windows.fetch);
    if (fetch.size == 0) return 0;
    if (!rules.breakpoints ||
        code_breakpoint_within(low_half(fetch.first), static_cast<uint32_t>(fetch.size)))
        return run_fast_stretch<rules>(fetch, allowed, run);
    constexpr run_rules unchecked = {rules.notes_end_run, false, rules.whole_instructions};
    return run_fast_stretch<unchecked>(fetch, allowed, run);
}

template <run_rules rules>
uint64_t run_passes(uint64_t limit, console_checked_run& run, console_outcome* last) {
    uint64_t passes = 0;
    if (limit == 0) return 0;
    for (;;) {
        // Only a machine with nothing to report from before the run runs fast.
        if (run_flag == 1 && (!rules.notes_end_run || machine.devices.notes.count == 0)) {
            uint64_t ran = run_stretch<rules>(fast_passes_allowed(limit - passes), run);
            passes += ran;
            if (passes == limit) {
                *last = {console_carried_out, 0, console_cpu.fetch.address};
                break;
            }
        }
        if constexpr (rules.breakpoints) {
            if (cpu_state.delay_slot_pending != 1 && find_code_breakpoint(cpu_state.pc).found) {
                run.at_breakpoint = true;
                *last = {console_carried_out, 0, cpu_state.pc};
                break;
            }
        }
        console_fetch();
        if constexpr (rules.whole_instructions) {
            if (!console_cpu.fetch.from_slot) save_branch(saved_branch, decoded_instr.word);
        }
        console_outcome outcome = console_execute(run.stop_before);
        ++passes;
        if constexpr (rules.whole_instructions) run.slot_passes += cpu_state.delay_slot_pending == 1;
        if (outcome.kind != console_carried_out ||
            (rules.notes_end_run && machine.devices.notes.count != 0) || run_flag != 1 || passes == limit) {
            *last = outcome;
            break;
        }
    }
    machine.fetch_was_delay_slot = console_cpu.fetch.from_slot;
    return passes;
}

} // namespace

uint64_t console_run(uint64_t limit, uint32_t stop_before, console_outcome* last) {
    console_checked_run run = {stop_before, false, false, false, 0};
    return run_passes<run_rules{true, false, false}>(limit, run, last);
}

uint64_t console_run_checked(uint64_t limit, console_checked_run& run, console_outcome* last) {
    run.at_breakpoint = false;
    run.slot_passes = 0;
    if (run.whole_instructions) {
        return run.breakpoints ? run_passes<run_rules{false, true, true}>(limit, run, last)
                               : run_passes<run_rules{false, false, true}>(limit, run, last);
    }
    return run.breakpoints ? run_passes<run_rules{false, true, false}>(limit, run, last)
                           : run_passes<run_rules{false, false, false}>(limit, run, last);
}

void undo_console_branch() {
    undo_branch(saved_branch);
}
