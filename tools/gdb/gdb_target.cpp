#include "tools/gdb/gdb_target.h"

#include "machine/console/checked_run_report.h"
#include "machine/console/console_cop0.h"
#include "machine/cpu_state.h"
#include "machine/debug_checks.h"
#include "machine/memory_map.h"
#include "machine/pass.h"

namespace {

// Between two interrupt checks; a power of two, and short enough that a stop feels immediate.
constexpr uint64_t interrupt_poll_mask = 0xFFFF;

// The signal of a stop before each console exception, by ExcCode: bad instructions are SIGILL,
// address and TLB faults SIGSEGV, overflow and the FPU SIGFPE, everything else a trap.
constexpr int ill = signal_illegal, segv = signal_segfault, fpe = signal_float, trap = signal_trap;
// clang-format off
constexpr int exception_signals[32] = {
    /* 00 */ trap, segv, segv, segv, segv, segv, trap, trap, // Int Mod TLBL TLBS AdEL AdES IBE DBE
    /* 08 */ trap, trap, ill,  ill,  fpe,  trap, trap, fpe,  // Sys Bp RI CpU Ov Tr - FPE
    /* 10 */ trap, trap, trap, trap, trap, trap, trap, trap, // - - - - - - - WATCH
    /* 18 */ trap, trap, trap, trap, trap, trap, trap, trap,
};
// clang-format on

constexpr uint32_t all_exceptions = 0xFFFFFFFFu;
constexpr uint32_t break_exception = uint32_t{1} << exception_code::breakpoint;

// What a stop found before an instruction leaves to the next resume from that very place: a
// fault found ahead (boot model) runs as the machine runs it, without the fault check; an
// exception a console run stopped before is taken. A resume from elsewhere (gdb moved pc)
// checks as usual.
enum stop_left : uint8_t { left_nothing, left_fault, left_exception };

struct stop_place {
    stop_left left;
    uint32_t pc;
    uint32_t delay_slot_pc;
    int delay_slot_pending;
};

stop_place last_stop;
bool catching; // monitor catch on

stop_left left_here() {
    bool here = last_stop.pc == cpu_state.pc &&
                last_stop.delay_slot_pending == cpu_state.delay_slot_pending &&
                last_stop.delay_slot_pc == cpu_state.delay_slot_pc;
    return here ? last_stop.left : left_nothing;
}

bool is_fault(stop_kind kind) {
    return kind == stop_not_carried_out || kind == stop_refused_access;
}

// What a pass's reason means to gdb. Faults are found before the instruction runs (gdb's pc is
// the faulting instruction's, and nothing of it has happened); a BREAK stops after it on the
// boot model, and before the CPU vectors on the console, as every exception stopped before does.
stop_report stop_for(const pass_report& pass) {
    switch (pass.reason) {
    case pass_not_carried_out:
        return {stop_not_carried_out, signal_illegal, watch_write, 0};
    case pass_refused_access:
        return {stop_refused_access, signal_segfault, watch_write, 0};
    case pass_break:
        return {stop_break_instruction, signal_trap, watch_write, 0};
    case pass_code_breakpoint:
        return {last_debug_hit.exact ? stop_software_break : stop_folded_breakpoint, signal_trap, watch_write,
                0};
    case pass_watchpoint:
        return {stop_watchpoint, signal_trap, static_cast<::watch_type>(last_debug_hit.watch),
                last_debug_hit.watch_address};
    case pass_exception:
        // A taken exception has vectored as on the console; the run goes on in the handler.
        if (pass.ran) break;
        return {stop_before_exception, signal_for_exception(pass.exception), watch_write, 0};
    case pass_carried_out:
        break;
    }
    return {stop_none, 0, watch_write, 0};
}

// The console's exceptions that a run stops before rather than takes.
uint32_t exceptions_to_stop_before() {
    if (machine.model != model_console) return 0;
    return catching ? all_exceptions : break_exception;
}

// Console: every byte that can be read can be poked with the value it holds without changing
// anything, so this finds a byte that takes no write before any byte is written.
bool console_bytes_writable(uint64_t address, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t held = 0;
        if (peek_byte(address + i, &held) != 0 || poke_byte(address + i, held) != 0) return false;
    }
    return true;
}

// A stop the run has met: a stop found before a slot's instruction is reported before its branch,
// which undo puts back; what the next resume from this place must leave to the machine is kept.
stop_report report_stop(const pass_report& pass, stop_report stop, void (*undo)()) {
    const bool console = machine.model == model_console;
    if (!pass.ran && cpu_state.delay_slot_pending == 1) undo();
    // The console keeps the fault check on, so that every pass saves what a branch undo
    // needs; its faults are exceptions, stopped before through stop_before. An interrupt
    // met by a pass whose fetch the bus refused reports the refusal.
    bool before_exception =
        !pass.ran && (pass.reason == pass_exception || pass.reason == pass_refused_access);
    stop_left left = console ? (before_exception ? left_exception : left_nothing)
                             : (is_fault(stop.kind) ? left_fault : left_nothing);
    if (left != left_nothing)
        last_stop = {left, cpu_state.pc, cpu_state.delay_slot_pc, cpu_state.delay_slot_pending};
    return stop;
}

// The rest of a console continue from a whole instruction's end, with no watchpoint set, in fast
// runs that stop where pass after pass would: before a breakpoint, before a caught exception
// (its branch put back), at a refused access, and for the interrupt check after every
// interrupt_poll_mask + 1 whole instructions, counted on from done.
stop_report continue_on_console(uint64_t done, interrupt_poll interrupted) {
    console_checked_run run = {exceptions_to_stop_before(), false, true, false, 0};
    for (;;) {
        // Each whole instruction is at least one pass, so this many passes end none past the check.
        const uint64_t whole_left = interrupt_poll_mask + 1 - (done & interrupt_poll_mask);
        run.breakpoints = code_breakpoint_count != 0;
        console_outcome last{};
        const uint64_t passes = console_run_checked(whole_left, run, &last);
        const pass_report pass = report_checked_run(run, last);
        stop_report stop = stop_for(pass);
        if (stop.kind != stop_none) return report_stop(pass, stop, undo_console_branch);
        done += passes - run.slot_passes;
        if ((done & interrupt_poll_mask) == 0 && interrupted && interrupted())
            return {stop_interrupted, signal_interrupt, watch_write, 0};
    }
}

} // namespace

int signal_for_exception(unsigned exception) {
    return exception_signals[exception & 31];
}

void set_exception_catching(bool on) {
    catching = on;
}

bool exception_catching() {
    return catching;
}

int insert_breakpoint(uint64_t address) {
    return insert_code_breakpoint(address);
}

int remove_breakpoint(uint64_t address) {
    return remove_code_breakpoint(address);
}

void clear_breakpoints_and_watchpoints() {
    clear_debug_checks();
    last_stop = {};
}

void reset_target_state() {
    clear_breakpoints_and_watchpoints();
    catching = false;
}

size_t read_target_memory(uint64_t address, uint8_t* out, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (peek_byte(address + i, &out[i]) != 0) return i;
    return length;
}

int write_target_memory(uint64_t address, const uint8_t* data, size_t length) {
    if (machine.model == model_console) {
        if (!console_bytes_writable(address, length)) return -1;
    } else {
        for (size_t i = 0; i < length; ++i)
            if (!find_block_byte(physical_address(address + i))) return -1;
    }
    for (size_t i = 0; i < length; ++i)
        poke_byte(address + i, data[i]);
    return 0;
}

// Whole instructions: a branch and its delay slot count as one, and the stub never stops between
// them. The first whole instruction runs without the breakpoint and fault checks, so a resumed run
// leaves the place it stopped at, and takes the exception a console run stopped before; watchpoints
// are checked throughout, as gdb lifts its own before it steps off one. A stop found before a
// slot's instruction is reported before its branch, which is put back.
stop_report resume_target(int single_step, interrupt_poll interrupted) {
    run_flag = 1;
    const bool console = machine.model == model_console;
    const stop_left left = left_here();
    last_stop = {};
    unsigned checks = check_watchpoints | (left == left_fault ? 0u : unsigned{check_faults});
    uint32_t stop_before = left == left_exception ? 0 : exceptions_to_stop_before();
    for (uint64_t done = 0;;) {
        pass_report pass = run_pass(checks, stop_before);
        stop_report stop = stop_for(pass);
        // A boot fault that the check was told to let through has run as the machine runs it; the
        // run goes on past it. The console finds no fault ahead: a refused access stops the run
        // once it has happened, as it does the tracer's.
        if (pass.ran && is_fault(stop.kind) && !console) {
            run_flag = 1;
            stop.kind = stop_none;
        }
        if (stop.kind != stop_none) return report_stop(pass, stop, undo_branch_before_slot);
        if (cpu_state.delay_slot_pending == 1) continue;
        if (single_step) return {stop_step_done, signal_trap, watch_write, 0};
        checks = check_breakpoints | check_watchpoints | check_faults;
        stop_before = exceptions_to_stop_before();
        if ((++done & interrupt_poll_mask) == 0 && interrupted && interrupted())
            return {stop_interrupted, signal_interrupt, watch_write, 0};
        // A watchpoint needs the data access of every word looked at before it runs.
        if (watchpoint_count != 0) continue;
        if (console) return continue_on_console(done, interrupted);
        // The boot model runs on in whole instructions that cannot stop, up to the one before the
        // next look for an interrupt; the checked pass then takes the one they end before.
        done += run_boot_whole_instructions(interrupt_poll_mask - (done & interrupt_poll_mask),
                                            code_breakpoint_count != 0);
    }
}
