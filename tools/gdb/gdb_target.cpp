#include "tools/gdb/gdb_target.h"

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/execute_stage.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"

namespace {

constexpr uint32_t physical_mask = 0x1FFFFFFFu;

// Between two interrupt checks; a power of two, and short enough that a stop feels immediate.
constexpr uint64_t interrupt_poll_mask = 0xFFFF;

enum access_direction : uint8_t { no_access, reads, writes };

struct data_access {
    uint8_t size;
    access_direction direction;
};

// The data accesses that the interpreter carries out, by primary opcode. LH, LDL and LDR are
// not carried out, so they touch nothing.
constexpr data_access access_by_opcode[64] = {
    /* 00 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 08 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 16 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 24 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 32 */ {1, reads}, {}, {}, {4, reads},  {1, reads}, {}, {}, {},
    /* 40 */ {},         {}, {}, {4, writes}, {},         {}, {}, {},
    /* 48 */ {},         {}, {}, {},          {},         {}, {}, {8, reads},
    /* 56 */ {},         {}, {}, {},          {},         {}, {}, {},
};

struct breakpoint {
    uint32_t address; // as gdb gave it, low 32 bits
    uint32_t physical;
};

struct breakpoint_table {
    size_t count;
    breakpoint entries[breakpoint_capacity];
};

struct watchpoint {
    watch_type type;
    uint64_t address; // as gdb gave it, for the stop reply
    uint32_t physical;
    uint32_t length;
};

struct watchpoint_table {
    size_t count;
    watchpoint entries[watchpoint_capacity];
};

breakpoint_table breakpoints;
watchpoint_table watchpoints;

uint32_t physical_of(uint64_t address) {
    return physical_address(address);
}

// Lengths wider than the whole physical space would wrap onto themselves.
uint32_t clamp_length(uint64_t length) {
    return length > physical_mask ? physical_mask + 1 : static_cast<uint32_t>(length);
}

// stop_none, or the kind of breakpoint stop when a breakpoint's byte is the next fetch.
stop_kind breakpoint_next() {
    uint32_t physical = physical_of(cpu_state.pc);
    stop_kind found = stop_none;
    for (size_t i = 0; i < breakpoints.count; ++i) {
        const breakpoint& entry = breakpoints.entries[i];
        if (entry.physical != physical) continue;
        if (entry.address == cpu_state.pc) return stop_software_break;
        found = stop_folded_breakpoint;
    }
    return found;
}

bool watch_catches(const watchpoint& watch, access_direction direction) {
    if (watch.type == watch_access) return true;
    return (watch.type == watch_write) == (direction == writes);
}

// The access that the fetched word will make, computed as the interpreter does: base
// register (r0 reads 0, as the interpreter zeroes it first) plus the sign-extended offset,
// low 32 bits, folded to physical. Fills the report and returns true on a hit.
bool fetched_word_hits_watch(stop_report& report) {
    uint32_t word = decoded_instr.word;
    const data_access& access = access_by_opcode[word >> 26];
    if (access.direction == no_access) return false;
    unsigned base = (word >> 21) & 31;
    uint64_t base_value = base == 0 ? 0 : cpu_state.gpr[base];
    uint32_t effective = low_half(base_value + sign_extend_16(word & 0xFFFFu));
    uint32_t physical = effective & physical_mask;
    for (size_t i = 0; i < watchpoints.count; ++i) {
        const watchpoint& watch = watchpoints.entries[i];
        if (!watch_catches(watch, access.direction)) continue;
        uint32_t into_watch = (physical - watch.physical) & physical_mask;
        uint32_t into_access = (watch.physical - physical) & physical_mask;
        if (into_watch >= watch.length && into_access >= access.size) continue;
        report.kind = stop_watchpoint;
        report.signal = signal_trap;
        report.watch = watch.type;
        report.watch_address = watch.address + (into_watch < watch.length ? into_watch : 0);
        return true;
    }
    return false;
}

// What a finished pass means for the run; refused accesses outrank a BREAK met in the same pass.
bool pass_stops(int result, stop_report& report) {
    if (result == step_not_carried_out) {
        report = {stop_not_carried_out, signal_illegal, watch_write, 0};
    } else if (run_flag != 1) {
        report = {stop_refused_access, signal_segfault, watch_write, 0};
    } else if (result == step_breakpoint) {
        report = {stop_break_instruction, signal_trap, watch_write, 0};
    } else {
        return false;
    }
    return true;
}

bool unwatched_instruction(stop_report& report) {
    fetch_instruction();
    if (pass_stops(execute_fetched_instruction(), report)) return true;
    if (!cpu_state.delay_slot_pending) return false;
    fetch_instruction();
    return pass_stops(execute_fetched_instruction(), report);
}

// Watchpoints stop before the access. When the access is the delay slot's, the stop is before
// the branch, which changes nothing but registers, so putting cpu_state back undoes it.
bool watched_instruction(stop_report& report) {
    fetch_instruction();
    if (fetched_word_hits_watch(report)) return true;
    cpu_registers before_branch = cpu_state;
    if (pass_stops(execute_fetched_instruction(), report)) return true;
    if (!cpu_state.delay_slot_pending) return false;
    fetch_instruction();
    if (fetched_word_hits_watch(report)) {
        cpu_state = before_branch;
        return true;
    }
    return pass_stops(execute_fetched_instruction(), report);
}

bool whole_instruction(stop_report& report) {
    return watchpoints.count ? watched_instruction(report) : unwatched_instruction(report);
}

} // namespace

// Entries are kept by the address gdb gave, so that two of gdb's breakpoints on one byte through
// different segments come and go independently. Inserting what is already there succeeds and
// adds nothing, so a resent Z packet is harmless.
int insert_breakpoint(uint64_t address) {
    for (size_t i = 0; i < breakpoints.count; ++i)
        if (breakpoints.entries[i].address == low_half(address)) return 0;
    if (breakpoints.count == breakpoint_capacity) return -1;
    breakpoints.entries[breakpoints.count++] = {low_half(address), physical_of(address)};
    return 0;
}

int remove_breakpoint(uint64_t address) {
    for (size_t i = 0; i < breakpoints.count; ++i) {
        if (breakpoints.entries[i].address != low_half(address)) continue;
        breakpoints.entries[i] = breakpoints.entries[--breakpoints.count];
        return 0;
    }
    return -1;
}

namespace {

watchpoint* find_watchpoint(watch_type type, uint64_t address, uint64_t length) {
    for (size_t i = 0; i < watchpoints.count; ++i) {
        watchpoint& watch = watchpoints.entries[i];
        if (watch.type == type && watch.physical == physical_of(address) &&
            watch.length == clamp_length(length))
            return &watch;
    }
    return nullptr;
}

} // namespace

int insert_watchpoint(watch_type type, uint64_t address, uint64_t length) {
    if (length == 0) return -1;
    if (find_watchpoint(type, address, length)) return 0;
    if (watchpoints.count == watchpoint_capacity) return -1;
    watchpoints.entries[watchpoints.count++] = {type, address, physical_of(address), clamp_length(length)};
    return 0;
}

int remove_watchpoint(watch_type type, uint64_t address, uint64_t length) {
    watchpoint* watch = find_watchpoint(type, address, length);
    if (!watch) return -1;
    *watch = watchpoints.entries[--watchpoints.count];
    return 0;
}

void clear_breakpoints_and_watchpoints() {
    breakpoints.count = 0;
    watchpoints.count = 0;
}

size_t read_target_memory(uint64_t address, uint8_t* out, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (peek_byte(address + i, &out[i]) != 0) return i;
    return length;
}

int write_target_memory(uint64_t address, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!find_block_byte(physical_of(address + i))) return -1;
    for (size_t i = 0; i < length; ++i)
        poke_byte(address + i, data[i]);
    return 0;
}

stop_report resume_target(int single_step, interrupt_poll interrupted) {
    stop_report report = {stop_none, 0, watch_write, 0};
    run_flag = 1;
    if (single_step) {
        if (!whole_instruction(report)) report = {stop_step_done, signal_trap, watch_write, 0};
        return report;
    }
    // The instruction at the stop is run first, unchecked: the run leaves the breakpoint it sits on.
    for (uint64_t done = 1;; ++done) {
        if (whole_instruction(report)) return report;
        if (breakpoints.count) {
            stop_kind kind = breakpoint_next();
            if (kind != stop_none) return {kind, signal_trap, watch_write, 0};
        }
        if ((done & interrupt_poll_mask) == 0 && interrupted && interrupted())
            return {stop_interrupted, signal_interrupt, watch_write, 0};
    }
}
