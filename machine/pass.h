// The one pass of the machine, sequenced here and nowhere else: the debugger loop, the tracer,
// the gdb stub, the fuzzers and the benchmarks all drive it and only turn its report into their
// own output. It comes in two halves because the debugger draws its instruction line between
// the fetch and the execution; run_pass puts the halves together with the debug checks between.
// Inline: every instruction of a run passes through both halves, and a call to each cost as much
// as a simple instruction's own work.
#pragma once
#include <cstdint>
#include <cstring>

#include "machine/console/console_cpu.h"
#include "machine/cpu_state.h"
#include "machine/debug_checks.h"
#include "machine/decode.h"
#include "machine/instruction_groups.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"

// Why a pass ended as it did. One pass can meet more than one; the report names the first of
// not carried out, refused access, break, carried out.
enum pass_reason : uint8_t {
    pass_carried_out,
    pass_break,           // a BREAK ran; the run may go on after it
    pass_not_carried_out, // the interpreter recognised the word but did not carry it out
    pass_refused_access,  // the memory map refused an access; run_flag is cleared
    pass_code_breakpoint, // a code breakpoint is where the next instruction starts: nothing ran
    pass_watchpoint,      // the fetched word would touch a watched byte: it did not run
    pass_exception,       // the console's CPU raised an exception: taken (ran) or stopped before it
};

struct pass_report {
    pass_reason reason;
    bool ran;           // the instruction ran; false for a stop found before it
    int8_t step_result; // the interpreter's own result, 0, 1 or -1 (0 when nothing ran)
    uint8_t exception;  // the ExcCode of a pass_exception
    // The instruction the pass is about. Once it ran in the boot model: pc - 4, the rule every
    // message names it by (in a delay slot that is the word before the continuation, as it has
    // always been shown). For a stop found before it, and in the console model: its own address.
    uint32_t instruction_address;
    uint32_t refused_address; // a refused access: its first refused byte (or the first one ahead)
};
// Twelve bytes, returned in registers: the report costs the hot path next to nothing. What a
// debug stop met is in last_debug_hit.
static_assert(sizeof(pass_report) <= 16);

// The window of the block the last fetch found: the map never changes, so it stays right for as
// long as the code runs in that block, and a fetch there is one comparison instead of the map's.
// A cache, not the machine's state: a reset or a snapshot has nothing to do with it.
inline memory_window last_fetch_window = empty_memory_window;

// The word at address as the boot model fetches it. Where all four bytes lie in RDRAM or the SP
// memories it is read at once; anywhere else byte by byte in ascending order with 32-bit address
// arithmetic, a refused byte reading as 0 and the word still running.
inline uint32_t read_boot_fetch_word(uint32_t address) {
    uint32_t offset = address - last_fetch_window.first;
    if (offset >= last_fetch_window.word_starts) [[unlikely]] {
        memory_window window = find_memory_window(address);
        offset = address - window.first;
        if (offset >= window.word_starts) {
            uint32_t word = 0;
            for (uint32_t k = 0; k < 4; ++k)
                word |= uint32_t{phys_read_byte(uint32_t(address + k))} << (24 - 8 * k);
            return word;
        }
        last_fetch_window = window;
    }
    return load_big_endian_32(last_fetch_window.host + offset);
}

// Where the boot model fetches from: delay_slot_pc when the slot is pending, pc otherwise.
inline uint32_t boot_fetch_address(int from_slot) {
    return from_slot ? cpu_state.delay_slot_pc : cpu_state.pc;
}

// What a boot fetch read, kept in registers for a pass that goes straight on to the case.
struct boot_fetch {
    uint32_t address;
    uint32_t word;
    int from_slot;
};

// Reads the word at delay_slot_pc when a delay slot is pending and at pc otherwise, and notes
// where it came from and the word itself in the machine.
[[gnu::always_inline]] inline boot_fetch fetch_boot_word() {
    int from_slot = cpu_state.delay_slot_pending == 1;
    machine.fetch_was_delay_slot = from_slot;
    uint32_t address = boot_fetch_address(from_slot);
    uint32_t word = read_boot_fetch_word(address);
    decoded_instr.word = word;
    return {address, word, from_slot};
}

// Records "Reading" as the instruction's name, fetches the word and returns the address it was
// read from. The boot model's half, for a driver that has chosen its loop by the model once.
inline uint32_t fetch_boot_instruction() {
    mnemonic_buffer.note(reading_name);
    return fetch_boot_word().address;
}

inline uint32_t fetch_instruction() {
    if (machine.model == model_console) {
        uint32_t address = console_fetch();
        machine.fetch_was_delay_slot = console_cpu.fetch.from_slot;
        return address;
    }
    return fetch_boot_instruction();
}

// 1 when the last fetch came from the delay slot.
inline int fetched_from_delay_slot() {
    return machine.fetch_was_delay_slot;
}

// The report of a pass that ran its instruction with this result.
inline pass_report report_pass(int result) {
    if (result == step_carried_out && run_flag == 1) [[likely]]
        return {pass_carried_out, true, 0, 0, cpu_state.pc - 4u, first_refused_access.in_run};
    pass_reason reason = result == step_not_carried_out ? pass_not_carried_out
                         : run_flag != 1                ? pass_refused_access
                         : result == step_breakpoint    ? pass_break
                                                        : pass_carried_out;
    return {reason, true, static_cast<int8_t>(result), 0, cpu_state.pc - 4u, first_refused_access.in_run};
}

// The report of a console pass. A refused access ends the run whatever else the pass did.
inline pass_report report_console_pass(const console_outcome& outcome) {
    pass_reason reason = run_flag != 1                         ? pass_refused_access
                         : outcome.kind == console_carried_out ? pass_carried_out
                                                               : pass_exception;
    return {reason,
            outcome.kind != console_stopped_before_exception,
            0,
            outcome.exception,
            outcome.address,
            first_refused_access.in_run};
}

// Executes the fetched word and reports the pass. The boot model clears delay_slot_pending if
// the word came from the slot and adds 1 to Count; the console's CPU keeps its own time, and does
// not take an exception whose ExcCode bit is set in stop_before.
template <bool name_always = false>
[[gnu::always_inline]] inline pass_report execute_boot_word(uint32_t address, uint32_t word, int from_slot) {
    int result = execute_word_at<name_always>(address, word);
    // Cleared even when the slot's own word is a branch that has just set it again.
    if (from_slot) cpu_state.delay_slot_pending = 0;
    cpu_state.cop0[cop0_count_register] += 1;
    return report_pass(result);
}
[[gnu::always_inline]] inline pass_report execute_boot_instruction() {
    // Read once, before the case: no case changes it, and it stays in a register across the call.
    int from_slot = machine.fetch_was_delay_slot;
    return execute_boot_word(boot_fetch_address(from_slot), decoded_instr.word, from_slot);
}

// The two halves as one, for a driver that looks at nothing between them: the word, its address
// and the slot flag stay in registers from the fetch to the case, and the name is recorded once,
// since nothing reads "Reading" between them.
[[gnu::always_inline]] inline pass_report run_boot_pass() {
    boot_fetch fetched = fetch_boot_word();
    return execute_boot_word<true>(fetched.address, fetched.word, fetched.from_slot);
}

[[gnu::always_inline]] inline pass_report execute_fetched_instruction(uint32_t stop_before = 0) {
    if (machine.model == model_console) return report_console_pass(console_execute(stop_before));
    return execute_boot_instruction();
}

// Boot passes back to back, for a driver that looks at nothing between them (the quiet tracer):
// at most `most` of them, ending after the first one whose report is not pass_carried_out. Each
// is the pass fetch_boot_instruction and execute_boot_instruction make, and the machine ends as
// that many of them leave it; only what every pass overwrites (the fetch flag, decoded_instr and
// the recorded name) is put in place once, for the last.
struct boot_passes {
    uint64_t count;
    pass_report last; // of the last pass; unset when count is 0
};
boot_passes run_boot_passes(uint64_t most);

// Whole boot instructions back to back for a debugger's continue (a branch and its delay slot are
// one), each one that a checked pass with every check but watchpoints would run without a stop:
// at most `most` of them, from a whole instruction's start (none while a slot is pending). It
// ends before the first instruction it cannot tell is such: one outside the inline cases, whose
// fetch or data access does not lie whole in RDRAM or one SP memory, that starts where a code
// breakpoint is set (when breakpoints), or a branch whose delay slot does not pass the same test.
// So no run ends inside a slot, and the checked pass the caller takes next meets whatever stop
// lies there. The machine ends as that many checked passes leave it; returns how many ran.
uint64_t run_boot_whole_instructions(uint64_t most, bool breakpoints);

// What run_pass looks at before the instruction runs; the tracer and go mode ask for none.
enum pass_check : unsigned {
    check_none = 0,
    // A code breakpoint where an instruction starts (never inside a delay slot: the slot belongs
    // to its branch) stops the pass before the fetch.
    check_breakpoints = 1,
    // A word that would touch a watched byte stops before it runs.
    check_watchpoints = 2,
    // A word that would not be carried out, or whose fetch or data access the map would refuse,
    // stops before it runs, so that a debugger can show the fault where it happens.
    check_faults = 4,
};

// A stop found before a delay slot's instruction is reported before its branch, so a debugger
// never stops inside a slot: this puts back what the checked pass of the branch changed (pc, the
// slot, Count and the one register it may have linked). Only after a checked pass.
void undo_branch_before_slot();

// The checked pass, out of line: it runs only while a debugger has asked for checks.
pass_report run_checked_pass(unsigned checks, uint32_t stop_before);

// A whole pass. A driver that resumes from a stop found before an instruction runs the next
// pass without that check, so the run leaves the place it stopped at.
// stop_before: the console's exceptions to stop before rather than take, by ExcCode bit.
// Always inline: left to itself the compiler called it from a driver's loop, and a pass then took
// twice as long.
[[gnu::always_inline]] inline pass_report run_pass(unsigned checks, uint32_t stop_before = 0) {
    if ((checks & check_faults) || (checks && debug_checks_armed()))
        return run_checked_pass(checks, stop_before);
    if (machine.model == model_console) {
        fetch_instruction();
        return execute_fetched_instruction(stop_before);
    }
    return run_boot_pass();
}
