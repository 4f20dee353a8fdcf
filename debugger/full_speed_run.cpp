#include "debugger/full_speed_run.h"

#include <chrono>
#include <cstdio>

#include "debugger/drawing.h"
#include "debugger/interrupt.h"
#include "debugger/key_source.h"
#include "debugger/screen_state.h"
#include "machine/console/checked_run_report.h"
#include "machine/cpu_state.h"
#include "machine/debug_checks.h"

namespace {

using run_clock = std::chrono::steady_clock;

// An exception the CPU took belongs to the program's run; anything else ends it.
bool ends_run(const pass_report& report) {
    if (report.reason == pass_carried_out) return false;
    return !(report.reason == pass_exception && report.ran);
}

run_end end_of(const pass_report& report) {
    if (run_flag != 1 || report.reason == pass_refused_access) return run_end_machine;
    if (report.reason == pass_exception) return run_end_break;
    return run_end_breakpoint;
}

uint32_t next_address() {
    return cpu_state.delay_slot_pending == 1 ? cpu_state.delay_slot_pc : cpu_state.pc;
}

// One look's worth of passes, each checked for a breakpoint; adds the passes that ran to
// instructions. True when one of them ended the run (its report in report).
bool run_look_pass_by_pass(pass_report& report, uint64_t& instructions) {
    for (uint32_t n = 0; n < passes_per_look; ++n) {
        report = run_pass(check_breakpoints, stop_before_break);
        if (!ends_run(report)) continue;
        instructions += n + (report.ran ? 1 : 0);
        return true;
    }
    instructions += passes_per_look;
    return false;
}

// The same passes on the console in fast runs, which stop where the pass-by-pass loop would.
bool run_look_on_console(pass_report& report, uint64_t& instructions) {
    console_checked_run run = {stop_before_break, code_breakpoint_count != 0, false, false, 0};
    for (uint64_t n = 0; n < passes_per_look;) {
        console_outcome last{};
        uint64_t passes = console_run_checked(passes_per_look - n, run, &last);
        report = report_checked_run(run, last);
        if (ends_run(report)) {
            instructions += n + passes_carried(passes, last);
            return true;
        }
        n += passes;
    }
    instructions += passes_per_look;
    return false;
}

struct status_clock {
    run_clock::time_point last;
    uint64_t instructions_then;
};

void update_status(status_clock& status, uint64_t instructions) {
    const run_clock::time_point now = run_clock::now();
    const double seconds = std::chrono::duration<double>(now - status.last).count();
    if (seconds < status_interval_seconds) return;
    show_run_status(instructions, static_cast<double>(instructions - status.instructions_then) / seconds,
                    next_address());
    status = {now, instructions};
}

} // namespace

void show_run_status(uint64_t instructions, double instructions_per_second, uint32_t address) {
    std::snprintf(message_buffer, message_buffer_size,
                  "Running: %llu instructions, %.1f million/s, PC %08X; a key stops",
                  static_cast<unsigned long long>(instructions), instructions_per_second / 1e6, address);
    clear_message_band();
    show_message(message_buffer, 0);
}

run_result run_at_full_speed(bool check_first_pass) {
    run_result result = {run_end_key, {}, 0};
    show_run_status(0, 0, next_address());
    status_clock status = {run_clock::now(), 0};

    result.last = run_pass(check_first_pass ? check_breakpoints : check_none, stop_before_break);
    if (ends_run(result.last)) {
        result.end = end_of(result.last);
        result.instructions = result.last.ran ? 1 : 0;
        return result;
    }
    result.instructions = 1;
    pass_report report = result.last;
    const bool console = machine.model == model_console;
    for (;;) {
        // The tight loop: only the breakpoint check, which costs nothing while none is set.
        if (console ? run_look_on_console(report, result.instructions)
                    : run_look_pass_by_pass(report, result.instructions)) {
            result.last = report;
            result.end = end_of(report);
            return result;
        }
        check_pending_signal();
        if (key_waiting()) {
            take_key();
            result.last = report;
            result.end = run_end_key;
            return result;
        }
        update_status(status, result.instructions);
    }
}
