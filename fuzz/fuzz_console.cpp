// The console model's interpreter, the whole VR4300, through the machine's pass from any state
// and any code. Input, in this order (zeros once the bytes run out):
//   byte  stop period P (low 3 bits): every P-th pass stops before the exceptions in the mask
//         (0: never); the pass after a stop runs without it, as a driver resuming does
//   u32   the stop-before mask, one bit per ExcCode
//   byte  TLB entries (low 5 bits), each: byte entry number (low 5 bits); byte page size (low 3
//         bits: one of the manual's seven masks, 7 a mask it leaves undefined; bit 7: EntryHi is
//         its low word sign-extended); u64 EntryHi; u32 EntryLo0; u32 EntryLo1. Written as TLBWI
//         writes them, with COP0 as it was
//   byte  register settings (low 5 bits), each: selector byte (mod 100) and u64 value:
//         0-31 general registers, 32 HI, 33 LO, 34-65 COP0 as DMTC0 writes it (Random within
//         [Wired, 31], Cause's defined fields and BadVAddr as they stand), 66-97 FPRs, 98 the LL
//         bit, 99 FCR31's defined bits
//   byte  memory runs (low 4 bits), each: u32 physical address (low 28 bits), byte length - 1
//         (low 4 bits), the bytes
//   byte  handler words: low nibble at the TLB refill vector 0x80000000, high nibble at the
//         general vector 0x80000180; then those words
//   u32s  the rest: words at the reset pc 0xA4000040 (the rest of sp_dmem is zero)
// The run ends after 4096 passes, when run_flag is cleared, or after 16 zero words in a row.
// Every pass must report a reason and an ExcCode the VR4300 has, take an exception the way the
// architecture says (EXL, ExcCode, EPC and BD, the vector), read r0 as 0 and leave it 0, move
// Count by at most one, keep Random within [Wired, 31] and each COP0 register within its fields,
// fault on a fetch from an address that is not word-aligned, move the bytes its data access
// named before it ran, and change nothing (registers, memory, the devices' state) when it stops
// before an exception (the same pass without the stop then takes that exception).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz_machine.h"
#include "machine/console/console_bus.h"
#include "machine/console/console_cop0.h"
#include "machine/console/console_cpu.h"
#include "machine/console/console_tlb.h"
#include "machine/cpu_state.h"
#include "machine/instruction_table.h"
#include "machine/memory_map.h"
#include "machine/pass.h"
#include "shell/rom_image.h"

namespace {

constexpr uint32_t code_offset = 0x40; // sp_dmem offset of the reset pc 0xA4000040
constexpr size_t most_words = (sizeof memory.sp_dmem - code_offset) / 4;
constexpr unsigned most_passes = 4096;
// A run that has met this many zero words in a row has left the input's code for empty memory,
// where nothing but the timers would change.
constexpr unsigned most_zero_words = 16;
constexpr uint32_t refill_physical = 0x000, general_physical = 0x180;
constexpr uint32_t dmem_physical = 0x04000000u;

// The fields the VR4300 user's manual defines in each COP0 register that more than a move to it
// writes (the TLB instructions, the timers, exceptions, ERET, LL); the rest read as zero. Status
// has no bits 23 and 19, and TS (21) stays clear with no TLB shutdown. 0: not checked.
// clang-format off
constexpr uint64_t defined_fields[32] = {
    /* 00 */ 0x8000003Full, 0x3Full,              0x3FFFFFFFull,         0x3FFFFFFFull,
    /* 04 */ ~uint64_t{0xF}, 0x01FFE000ull,       0x3Full,               0,
    /* 08 */ 0,              0xFFFFFFFFull,       0xC00000FFFFFFE0FFull, 0xFFFFFFFFull,
    /* 0C */ 0xFF57FFFFull,  0xB000FF7Cull,       0,                     0,
    /* 10 */ 0,              0xFFFFFFFFull,       0,                     0,
    /* 14 */ ~uint64_t{0xF}, 0,                   0,                     0,
    /* 18 */ 0,              0,                   0,                     0,
    /* 1C */ 0,              0,                   0,                     0,
};
// clang-format on
constexpr uint8_t checked_registers[] = {
    cop0_reg::index,     cop0_reg::random, cop0_reg::entry_lo0, cop0_reg::entry_lo1, cop0_reg::context,
    cop0_reg::page_mask, cop0_reg::wired,  cop0_reg::count,     cop0_reg::entry_hi,  cop0_reg::compare,
    cop0_reg::status,    cop0_reg::cause,  cop0_reg::ll_addr,   cop0_reg::xcontext,
};
constexpr uint32_t fcr31_fields = 0x0183FFFFu; // FS, C, cause, enables, flags, RM
constexpr uint64_t page_masks[8] = {0x0, 0x6000, 0x1E000, 0x7E000, 0x1FE000, 0x7FE000, 0x1FFE000, 0xA000};

void put_word(uint32_t physical, uint32_t word) {
    for (unsigned k = 0; k < 4; ++k)
        console_bus_poke(physical + k, static_cast<uint8_t>(word >> (24 - 8 * k)));
}

// ---- Setting the machine up ----

void set_tlb_entry(fuzz_input& input) {
    unsigned entry = take_byte(input) & 31;
    uint8_t size = take_byte(input);
    uint64_t entry_hi = take_u64(input);
    if (size & 0x80) entry_hi = sign_extend_32(low_half(entry_hi));
    uint64_t lo0 = take_u32(input), lo1 = take_u32(input);
    constexpr uint8_t used[] = {cop0_reg::index, cop0_reg::page_mask, cop0_reg::entry_hi, cop0_reg::entry_lo0,
                                cop0_reg::entry_lo1};
    uint64_t kept[sizeof used];
    for (size_t n = 0; n < sizeof used; ++n)
        kept[n] = cpu_state.cop0[used[n]];
    uint64_t latch = console_cpu.cop0_latch;
    // Through the moves a program would make, so the entry holds only what the registers can.
    write_cop0(cop0_reg::index, entry);
    write_cop0(cop0_reg::page_mask, page_masks[size & 7]);
    write_cop0(cop0_reg::entry_hi, entry_hi);
    write_cop0(cop0_reg::entry_lo0, lo0);
    write_cop0(cop0_reg::entry_lo1, lo1);
    tlb_write_indexed();
    for (size_t n = 0; n < sizeof used; ++n)
        cpu_state.cop0[used[n]] = kept[n];
    console_cpu.cop0_latch = latch;
}

void set_cop0(unsigned reg, uint64_t value) {
    uint64_t wired = cpu_state.cop0[cop0_reg::wired];
    switch (reg) {
    case cop0_reg::random:
        cpu_state.cop0[reg] = wired <= 31 ? wired + value % (32 - wired) : value & 0x3F;
        return;
    case cop0_reg::cause:
        cpu_state.cop0[reg] = value & defined_fields[cop0_reg::cause];
        return;
    case cop0_reg::bad_vaddr:
        cpu_state.cop0[reg] = value;
        return;
    default:
        write_cop0(reg, value);
    }
}

void set_register(uint8_t selector, uint64_t value) {
    selector %= 100;
    if (selector < 32)
        cpu_state.gpr[selector] = value;
    else if (selector == 32)
        cpu_state.hi = value;
    else if (selector == 33)
        cpu_state.lo = value;
    else if (selector < 66)
        set_cop0(selector - 34u, value);
    else if (selector < 98)
        cpu_state.fpr[selector - 66] = value;
    else if (selector == 98)
        console_cpu.ll_bit = static_cast<int>(value & 1);
    else
        console_cpu.fcr31 = low_half(value) & fcr31_fields;
}

// The physical bytes the input wrote, so a stop before an exception can be held to them.
struct touched_bytes {
    uint32_t first[16];
    uint8_t size[16];
    unsigned count;
};
touched_bytes touched;

void set_memory(fuzz_input& input) {
    uint32_t physical = take_u32(input) & 0x0FFFFFFFu;
    unsigned size = (take_byte(input) & 15) + 1u;
    touched.first[touched.count] = physical;
    touched.size[touched.count++] = static_cast<uint8_t>(size);
    for (unsigned k = 0; k < size; ++k)
        console_bus_poke(physical + k, take_byte(input));
}

void set_up(fuzz_input& input, uint32_t* stop_period, uint32_t* stop_mask) {
    *stop_period = take_byte(input) & 7;
    *stop_mask = take_u32(input);
    for (unsigned count = take_byte(input) & 31; count > 0; --count)
        set_tlb_entry(input);
    for (unsigned count = take_byte(input) & 31; count > 0; --count) {
        uint8_t selector = take_byte(input);
        set_register(selector, take_u64(input));
    }
    touched.count = 0;
    for (unsigned count = take_byte(input) & 15; count > 0; --count)
        set_memory(input);
    uint8_t handlers = take_byte(input);
    for (unsigned n = 0; n < (handlers & 15u); ++n)
        put_word(refill_physical + 4 * n, take_u32(input));
    for (unsigned n = 0; n < (handlers >> 4); ++n)
        put_word(general_physical + 4 * n, take_u32(input));
    // Only the input's words: not the cartridge's boot code that power-on copied.
    std::memset(memory.sp_dmem + code_offset, 0, sizeof memory.sp_dmem - code_offset);
    for (size_t n = 0; bytes_left(input) >= 4 && n < most_words; ++n)
        put_word(dmem_physical + code_offset + 4 * static_cast<uint32_t>(n), take_u32(input));
}

// ---- What a pass may change ----

bool same_fetch(const console_fetch_record& a, const console_fetch_record& b) {
    return a.address == b.address && a.from_slot == b.from_slot && a.faulted == b.faulted &&
           a.code == b.code && a.refill == b.refill && a.bad_vaddr == b.bad_vaddr &&
           a.wide_target == b.wide_target;
}

// The name of the first part that differs, or nullptr. Field by field: padding is no state.
// r0 is compared only when with_r0 is set.
const char* state_difference(const cpu_registers& a, const console_cpu_state& ca, const cpu_registers& b,
                             const console_cpu_state& cb, bool with_r0) {
    if (with_r0 && a.gpr[0] != b.gpr[0]) return "r0";
    if (std::memcmp(a.gpr + 1, b.gpr + 1, sizeof a.gpr - sizeof a.gpr[0]) != 0) return "a general register";
    if (a.hi != b.hi || a.lo != b.lo) return "HI or LO";
    static char cop0_name[24];
    for (unsigned n = 0; n < 32; ++n)
        if (a.cop0[n] != b.cop0[n]) {
            std::snprintf(cop0_name, sizeof cop0_name, "COP0 register %u", n);
            return cop0_name;
        }
    if (std::memcmp(a.fpr, b.fpr, sizeof a.fpr) != 0) return "an FPR";
    if (a.pc != b.pc || a.delay_slot_pc != b.delay_slot_pc || a.delay_slot_pending != b.delay_slot_pending)
        return "pc or the delay slot";
    if (ca.fcr31 != cb.fcr31) return "FCR31";
    if (ca.ll_bit != cb.ll_bit) return "the LL bit";
    if (std::memcmp(ca.tlb, cb.tlb, sizeof ca.tlb) != 0) return "the TLB";
    if (ca.count_phase != cb.count_phase) return "Count's phase";
    if (ca.cop0_latch != cb.cop0_latch) return "the COP0 latch";
    if (ca.wide_target_pending != cb.wide_target_pending || ca.wide_target != cb.wide_target)
        return "the wide jump target";
    if (!same_fetch(ca.fetch, cb.fetch)) return "the fetch record";
    if (ca.last_data_access.direction != cb.last_data_access.direction ||
        ca.last_data_access.size != cb.last_data_access.size ||
        ca.last_data_access.address != cb.last_data_access.address)
        return "the data access record";
    return nullptr;
}

// The pages the code and the handlers lie in, the runs the input wrote and the bytes the fetched
// word would move: what a stopped pass must not change. Copied rather than hashed: a masked pass
// can come every pass, and two library copies cost less than a hash of the same bytes.
struct memory_view {
    uint8_t dmem[sizeof memory.sp_dmem];
    uint8_t vectors[0x1000];
    uint8_t bytes[16 * 16 + 8];
    int present[16 * 16 + 8];
    unsigned count;
};

void add_byte(memory_view& view, uint32_t physical) {
    view.present[view.count] = console_bus_peek(physical, &view.bytes[view.count]) == 0;
    ++view.count;
}

void take_memory_view(memory_view& view, const data_access& access) {
    std::memcpy(view.dmem, memory.sp_dmem, sizeof view.dmem);
    std::memcpy(view.vectors, memory.rdram, sizeof view.vectors);
    view.count = 0;
    for (unsigned run = 0; run < touched.count; ++run)
        for (unsigned k = 0; k < touched.size[run]; ++k)
            add_byte(view, touched.first[run] + k);
    uint32_t physical = 0;
    if (access.direction != no_access && console_translate(access.address, false, &physical) == 0)
        for (unsigned k = 0; k < access.size; ++k)
            add_byte(view, physical + k);
}

bool same_memory_view(const memory_view& a, const memory_view& b) {
    if (std::memcmp(a.dmem, b.dmem, sizeof a.dmem) != 0) return false;
    if (std::memcmp(a.vectors, b.vectors, sizeof a.vectors) != 0) return false;
    if (a.count != b.count) return false;
    for (unsigned n = 0; n < a.count; ++n)
        if (a.present[n] != b.present[n] || (a.present[n] && a.bytes[n] != b.bytes[n])) return false;
    return true;
}

// ---- r0 ----

// Up to two data accesses' bytes (the word's with r0 as stored and with r0 as 0), to put back.
struct saved_bytes {
    uint32_t physical[16];
    uint8_t value[16];
    int present[16];
    unsigned count;
};

void save_access_bytes(saved_bytes& saved, const data_access& access) {
    uint32_t physical = 0;
    if (access.direction == no_access) return;
    bool write = access.direction == writes;
    if (console_translate(access.address, write, &physical) != 0) return;
    for (unsigned k = 0; k < access.size && saved.count < 16; ++k, ++saved.count) {
        saved.physical[saved.count] = physical + k;
        saved.present[saved.count] = console_bus_peek(physical + k, &saved.value[saved.count]) == 0;
    }
}

struct whole_state {
    cpu_registers cpu;
    console_cpu_state console;
    console_devices_state devices;
    int run_flag;
    refused_access refused;
};

whole_state take_state() {
    return {cpu_state, console_cpu, console_devices, run_flag, first_refused_access};
}
void put_state(const whole_state& state) {
    cpu_state = state.cpu;
    console_cpu = state.console;
    console_devices = state.devices;
    run_flag = state.run_flag;
    first_refused_access = state.refused;
}

bool same_report(const pass_report& a, const pass_report& b) {
    return a.reason == b.reason && a.ran == b.ran && a.step_result == b.step_result &&
           a.exception == b.exception && a.instruction_address == b.instruction_address &&
           a.refused_address == b.refused_address;
}

// The architecture has no way to tell a stored r0 from 0: the fetched word runs with r0 as a
// debugger left it, everything is put back, and it runs again with r0 as 0 (the caller's pass);
// both must end alike.
struct r0_trial {
    bool active;
    data_access access; // what the word would touch, asked with r0 as stored
    pass_report report;
    whole_state after;
    saved_bytes bytes; // the bytes either run could touch, as they were before
    uint8_t after_bytes[16];
};

void run_with_stored_r0(r0_trial& trial, uint32_t stop_before) {
    trial.active = true;
    trial.bytes.count = 0;
    uint32_t word = decoded_instr.word;
    trial.access = console_data_access(word);
    save_access_bytes(trial.bytes, trial.access);
    uint64_t stored = cpu_state.gpr[0];
    cpu_state.gpr[0] = 0;
    save_access_bytes(trial.bytes, console_data_access(word));
    cpu_state.gpr[0] = stored;
    whole_state before = take_state();
    trial.report = execute_fetched_instruction(stop_before);
    trial.after = take_state();
    // All read before any is put back: the two accesses may share bytes.
    for (unsigned n = 0; n < trial.bytes.count; ++n)
        if (trial.bytes.present[n]) console_bus_peek(trial.bytes.physical[n], &trial.after_bytes[n]);
    for (unsigned n = 0; n < trial.bytes.count; ++n)
        if (trial.bytes.present[n]) console_bus_poke(trial.bytes.physical[n], trial.bytes.value[n]);
    put_state(before);
    cpu_state.gpr[0] = 0;
}

bool same_access(const data_access& a, const data_access& b) {
    return a.direction == b.direction && a.size == b.size && a.address == b.address;
}

void check_r0_trial(const r0_trial& trial, const pass_report& report) {
    uint32_t word = decoded_instr.word;
    if (trial.report.reason == pass_carried_out &&
        !same_access(trial.access, trial.after.console.last_data_access))
        fuzz_failure("%08X: the data access asked before it ran reads r0 as the stored value", word);
    if (!same_report(trial.report, report)) fuzz_failure("%08X reports otherwise with a nonzero r0", word);
    const char* differs =
        state_difference(trial.after.cpu, trial.after.console, cpu_state, console_cpu, false);
    if (differs) fuzz_failure("%08X reads r0 as the stored value: %s differs", word, differs);
    if (trial.after.run_flag != run_flag) fuzz_failure("%08X with a nonzero r0 changes run_flag", word);
    for (unsigned n = 0; n < trial.bytes.count; ++n) {
        uint8_t now = 0;
        if (trial.bytes.present[n] && console_bus_peek(trial.bytes.physical[n], &now) == 0 &&
            now != trial.after_bytes[n])
            fuzz_failure("%08X reads r0 as the stored value: the byte at %08X differs", word,
                         trial.bytes.physical[n]);
    }
}

// ---- The checks of every pass ----

bool is_move_to_count(uint32_t word) {
    unsigned rs = (word >> 21) & 31;
    return word >> 26 == opcode::cop0 && (rs == cop_rs::mt || rs == cop_rs::dmt) &&
           ((word >> 11) & 31) == cop0_reg::count;
}

void check_report(const pass_report& report, uint32_t address) {
    uint32_t word = decoded_instr.word;
    if (report.reason != pass_carried_out && report.reason != pass_refused_access &&
        report.reason != pass_exception)
        fuzz_failure("%08X: the console pass reported reason %u", word, unsigned{report.reason});
    if (report.step_result != 0) fuzz_failure("%08X: step result %d", word, int{report.step_result});
    if (report.instruction_address != address)
        fuzz_failure("%08X: reported at %08X, fetched at %08X", word, report.instruction_address, address);
    bool excepted = report.reason == pass_exception || !report.ran || report.exception != 0;
    if (excepted && (report.exception >= 32 || exception_code_names[report.exception][0] == '\0'))
        fuzz_failure("%08X: ExcCode %u, which the VR4300 does not have", word, unsigned{report.exception});
}

// EXL, ExcCode, EPC and BD (only when EXL was clear), and the vector: base + 0x180, or a TLB
// miss outside a handler at the refill vectors.
void check_exception_taken(const pass_report& report, uint64_t status_before,
                           const console_fetch_record& fetch) {
    uint32_t word = decoded_instr.word;
    uint32_t status = status_register();
    uint64_t cause = cpu_state.cop0[cop0_reg::cause];
    uint8_t code = report.exception;
    if (!(status & status_bits::exl)) fuzz_failure("%08X: exception %u taken with EXL clear", word, code);
    if (((cause & cause_bits::exc_code) >> cause_bits::exc_code_shift) != code)
        fuzz_failure("%08X: exception %u taken, Cause names another", word, code);
    bool handler_was_running = (low_half(status_before) & status_bits::exl) != 0;
    if (!handler_was_running) {
        // The instruction's whole address: at a target the pc cannot hold, that is the target.
        bool wide = fetch.faulted && fetch.wide_target;
        bool in_slot = fetch.from_slot && !wide;
        uint64_t epc = wide ? fetch.bad_vaddr : sign_extend_32(in_slot ? fetch.address - 4 : fetch.address);
        if (cpu_state.cop0[cop0_reg::epc] != epc)
            fuzz_failure("%08X: exception %u with a wrong EPC", word, code);
        if (((cause & cause_bits::bd) != 0) != in_slot)
            fuzz_failure("%08X: exception %u with BD wrong", word, code);
    }
    uint32_t base = (status & status_bits::bev) ? 0xBFC00200u : 0x80000000u;
    uint32_t offset = cpu_state.pc - base;
    bool tlb_miss = code == exception_code::tlb_load || code == exception_code::tlb_store;
    bool at_refill = offset == 0x000 || offset == 0x080;
    if (offset != 0x180 && !(at_refill && tlb_miss && !handler_was_running))
        fuzz_failure("%08X: exception %u goes to %08X", word, code, cpu_state.pc);
    if (cpu_state.delay_slot_pending) fuzz_failure("%08X: a delay slot pending in the handler", word);
}

void check_cop0_fields() {
    for (uint8_t n : checked_registers)
        if (cpu_state.cop0[n] & ~defined_fields[n])
            fuzz_failure("%08X: COP0 register %u holds %016llX, beyond its fields", decoded_instr.word, n,
                         static_cast<unsigned long long>(cpu_state.cop0[n]));
    if (console_cpu.fcr31 & ~fcr31_fields) fuzz_failure("%08X: FCR31 beyond its fields", decoded_instr.word);
    uint64_t wired = cpu_state.cop0[cop0_reg::wired], random = cpu_state.cop0[cop0_reg::random];
    if (wired <= 31 && (random < wired || random > 31))
        fuzz_failure("%08X: Random %llu outside [Wired %llu, 31]", decoded_instr.word,
                     static_cast<unsigned long long>(random), static_cast<unsigned long long>(wired));
}

void check_count(uint64_t before, uint32_t word, const pass_report& report) {
    uint64_t count = cpu_state.cop0[cop0_reg::count];
    if (report.ran && report.reason == pass_carried_out && is_move_to_count(word)) return;
    if (count != before && count != ((before + 1) & 0xFFFFFFFFu))
        fuzz_failure("%08X: Count went from %llX to %llX in one pass", word,
                     static_cast<unsigned long long>(before), static_cast<unsigned long long>(count));
}

// Where the next fetch will read.
uint32_t next_fetch_address() {
    return cpu_state.delay_slot_pending == 1 ? cpu_state.delay_slot_pc : cpu_state.pc;
}

// ---- The run ----

struct run_plan {
    uint32_t stop_period;
    uint32_t stop_mask;
};

void run(const run_plan& plan) {
    bool resuming = false; // the last pass stopped before an exception
    pass_report stopped{};
    bool misaligned_due = false;
    unsigned zero_words = 0;
    for (unsigned pass = 0; pass < most_passes && run_flag == 1 && zero_words < most_zero_words; ++pass) {
        uint32_t stop_before = 0;
        if (!resuming && plan.stop_period && pass % plan.stop_period == 0) stop_before = plan.stop_mask;
        uint32_t address = fetch_instruction();
        uint32_t word = decoded_instr.word;
        zero_words = word == 0 ? zero_words + 1 : 0;

        // Large, and most passes need none of them.
        static r0_trial trial;
        static whole_state before;
        static memory_view memory_before, memory_after;
        trial.active = false;
        if (cpu_state.gpr[0] != 0) run_with_stored_r0(trial, stop_before);
        uint64_t status_before = cpu_state.cop0[cop0_reg::status];
        uint64_t count_before = cpu_state.cop0[cop0_reg::count];
        console_fetch_record fetch = console_cpu.fetch;
        data_access access = console_data_access(word);
        if (stop_before) {
            before = take_state();
            take_memory_view(memory_before, access);
        }

        pass_report report = execute_fetched_instruction(stop_before);

        check_report(report, address);
        if (trial.active) check_r0_trial(trial, report);
        if (misaligned_due && report.exception != exception_code::address_load &&
            report.exception != exception_code::interrupt)
            fuzz_failure("%08X: a fetch from %08X raised no address error", word, address);
        if (resuming && (!report.ran || report.exception != stopped.exception ||
                         report.instruction_address != stopped.instruction_address))
            fuzz_failure("%08X: after a stop before exception %u the pass took %u", word,
                         unsigned{stopped.exception}, unsigned{report.exception});
        if (!report.ran) {
            if (!((stop_before >> report.exception) & 1))
                fuzz_failure("%08X: stopped before exception %u, not in the mask", word,
                             unsigned{report.exception});
            if (const char* differs =
                    state_difference(before.cpu, before.console, cpu_state, console_cpu, true))
                fuzz_failure("%08X: a stop before exception %u changed %s", word, unsigned{report.exception},
                             differs);
            // Byte for byte: nothing may write the devices' state in a stopped pass, padding and all.
            if (std::memcmp(&before.devices, &console_devices, sizeof console_devices) != 0)
                fuzz_failure("%08X: a stop before exception %u gave the devices time", word,
                             unsigned{report.exception});
            take_memory_view(memory_after, access);
            if (!same_memory_view(memory_before, memory_after))
                fuzz_failure("%08X: a stop before exception %u changed memory", word,
                             unsigned{report.exception});
        } else {
            if (cpu_state.gpr[0] != 0) fuzz_failure("%08X: r0 holds a value after the pass", word);
            if (report.reason == pass_exception) check_exception_taken(report, status_before, fetch);
            // What a debugger asks before the word runs (its watchpoints) is what the word moved.
            if (report.reason == pass_carried_out && !same_access(access, console_cpu.last_data_access))
                fuzz_failure("%08X: moved other bytes than its data access said", word);
        }
        check_count(count_before, word, report);
        check_cop0_fields();

        resuming = !report.ran;
        stopped = report;
        misaligned_due = (next_fetch_address() & 3) != 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    open_pattern_cartridge();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    reset_touched_machine();
    power_on_machine(model_console, nullptr);
    run_plan plan{};
    set_up(input, &plan.stop_period, &plan.stop_mask);
    run_flag = 1;
    run(plan);
    return 0;
}
