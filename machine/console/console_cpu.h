// The console model's CPU, the whole NEC VR4300, in the two halves of a pass: the fetch (after
// which the debugger draws the instruction line) and the execution.
//
// What it does not model: the pc holds 32 bits, so a jump or ERET to a 64-bit address that is not
// a sign-extended word (in a 64-bit address space) takes an address error on the fetch there,
// with BadVAddr and EPC the whole address, where the VR4300 would run the code; branch targets
// are computed in 32 bits. There are no caches (CACHE does nothing and translates nothing), no
// bus errors, no TLB shutdown, and Status.RE is kept but user-mode accesses stay big-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/access.h"

// Reads the next instruction word (at delay_slot_pc while a delay slot is pending, else at pc)
// through address translation into decoded_instr.word and returns its 32-bit virtual address.
// Nothing changes but the fetch itself: a fetch that faults (address error, TLB miss or invalid
// page) stores word 0 and leaves the exception for console_execute to take or stop before.
uint32_t console_fetch();

enum console_outcome_kind : uint8_t {
    console_carried_out,
    console_exception_taken,
    console_stopped_before_exception, // nothing of the instruction happened
};

struct console_outcome {
    console_outcome_kind kind;
    uint8_t exception; // ExcCode, for the other two kinds
    uint32_t address;  // the instruction's own address, in a delay slot too
};

// Takes a pending enabled interrupt, or carries out the fetched word; one cycle of Count (every
// second pass) and Random either way, and one instruction of the devices' clock. An exception whose ExcCode
// bit is set in stop_before is not taken: registers, memory, pc and COP0 keep their values, and running the
// pass again raises it again.
console_outcome console_execute(uint32_t stop_before);

// Passes one after another, each as console_fetch and console_execute would run it, until
// `limit` have run or one has something for a driver to report: an exception taken or stopped
// before (through stop_before), a machine note (also one left from before the run) or run_flag
// cleared. Returns the passes run, the last one's outcome in *last; 0 when limit is 0. Between
// passes nothing is looked at, so Count, Random and the device clock may be brought up to date
// only once the run returns, exactly as pass after pass would have left them.
uint64_t console_run(uint64_t limit, uint32_t stop_before, console_outcome* last);

// What a debugger's or gdb's run asks of console_run_checked, and what it tells back.
struct console_checked_run {
    uint32_t stop_before;
    // Before each fetch outside a delay slot, a code breakpoint at pc stops the run (debug_checks.h).
    bool breakpoints;
    // gdb's whole instructions: counts the passes that leave a delay slot pending, and keeps what
    // a stop before a slot's exception needs to put its branch back (undo_console_branch).
    bool whole_instructions;
    bool at_breakpoint;   // out: the run stopped before the fetch at a breakpoint
    uint64_t slot_passes; // out, with whole_instructions: passes that left a delay slot pending
};

// console_run for a driver that shows no machine notes (a note ends nothing) and may look for
// breakpoints as run_pass(check_breakpoints, ...) does: passes, each as a whole one would run it,
// until `limit` have run, one is stopped before or takes an exception, run_flag is cleared, or
// the next fetch is at a breakpoint (at_breakpoint; *last is then carried out at pc, and that
// pass is not counted). Returns the passes run, counted as console_run counts them.
uint64_t console_run_checked(uint64_t limit, console_checked_run& run, console_outcome* last);

// After a run with whole_instructions stopped before a delay slot's exception: puts back what
// the slot's branch changed (pc, the slot, Count, Random, Cause, the phase, the register it may
// have linked and r0), exactly as undo_branch_before_slot does after a checked pass.
void undo_console_branch();

// "carried out", "exception 9 (Bp) taken at 0xA4000040" or "stopped before exception 9 (Bp) at
// 0xA4000040"; the length of the text (cut to fit size).
int format_console_outcome(const console_outcome& outcome, char* text, size_t size);

// The CPU's start values: pc 0xA4000040, a stack and s4/s5 for code run without a hand-over,
// Random, Status, Config and PRId; everything else zero. The console's power-on then puts the
// PIF's hand-over over the general registers (machine/console/console_devices.h).
void power_on_console_cpu();

// Which bytes the word would read or write with the registers as they are (virtual address,
// size, direction), from the same effective address the loads and stores use; no_access for
// every other word. The unaligned forms answer the bytes they really move; SC and SCD answer
// no_access while the LL bit is clear, since they store nothing then.
data_access console_data_access(uint32_t word);

// Translation for tools, with no exception and no change of state: 0 and the physical address,
// or -1 where the access would fault.
int console_translate(uint64_t virtual_address, bool write, uint32_t* physical);

// Raises or lowers an external interrupt line: IP2 to IP6 of Cause (the console's devices).
// IP7 is the timer's and IP0/IP1 are software's; other numbers are ignored.
void set_console_interrupt_line(unsigned line, bool raised);
