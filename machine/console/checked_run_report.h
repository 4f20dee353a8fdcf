// A console_run_checked's last pass as run_pass would have reported it, for the drivers that
// turn reports into their stops (the debugger's c and u, gdb's continue).
#pragma once
#include "machine/console/console_cpu.h"
#include "machine/debug_checks.h"
#include "machine/pass.h"

// A breakpoint stop is found before the fetch, as the checked pass finds it, and what it met is
// in last_debug_hit.
inline pass_report report_checked_run(const console_checked_run& run, const console_outcome& last) {
    if (!run.at_breakpoint) return report_console_pass(last);
    last_debug_hit = find_code_breakpoint(last.address);
    return {pass_code_breakpoint, false, 0, 0, last.address, 0};
}

// The passes of the run that ran: console_run_checked counts one stopped before an exception.
inline uint64_t passes_carried(uint64_t passes, const console_outcome& last) {
    return passes - (last.kind == console_stopped_before_exception ? 1 : 0);
}
