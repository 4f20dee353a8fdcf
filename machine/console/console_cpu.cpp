// The two halves of the console model's pass, the way the VR4300 takes an exception, and the
// start values.
#include "machine/console/console_cpu.h"

#include <cstdio>

#include "machine/console/console_bus.h"
#include "machine/console/console_cases.h"
#include "machine/console/console_devices.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/console/translation_window.h"

console_model::console_pass_state console_model::console_pass;

using namespace console_model;

namespace {

constexpr uint32_t general_vector = 0x180;
constexpr uint32_t refill_vector = 0x000;
constexpr uint32_t xtlb_refill_vector = 0x080;
constexpr uint32_t vector_base = 0x80000000u;
constexpr uint32_t boot_vector_base = 0xBFC00200u; // Status.BEV

constexpr uint64_t context_pte_base = 0xFFFFFFFFFF800000ull;
constexpr uint64_t xcontext_pte_base = 0xFFFFFFFE00000000ull;
constexpr uint64_t entry_hi_vpn2 = 0xC00000FFFFFFE000ull;
constexpr uint64_t entry_hi_asid = 0xFF;
constexpr uint64_t unmatched_entry_hi = 0x8000000000000000ull; // R = 2: xkphys

// Count, Random and IP7 as they were before the pass advanced them, for a stop before an
// exception.
struct timer_values {
    uint64_t random;
    uint64_t count;
    uint64_t cause;
    int count_phase;
};

timer_values save_timers() {
    return {cpu_state.cop0[cop0_reg::random], cpu_state.cop0[cop0_reg::count],
            cpu_state.cop0[cop0_reg::cause], console_cpu.count_phase};
}

void restore_timers(const timer_values& saved) {
    cpu_state.cop0[cop0_reg::random] = saved.random;
    cpu_state.cop0[cop0_reg::count] = saved.count;
    cpu_state.cop0[cop0_reg::cause] = saved.cause;
    console_cpu.count_phase = saved.count_phase;
}

bool sets_bad_vaddr(int code) {
    return code >= exception_code::tlb_modified && code <= exception_code::address_store;
}

// Context (bits 31..13) and XContext (bits 39..13, with R) take BadVPN2 whenever BadVAddr
// changes, on address errors too, as the hardware shows.
void fill_bad_vpn2(uint64_t address) {
    uint64_t& context = cpu_state.cop0[cop0_reg::context];
    context = (context & context_pte_base) | ((address >> 13) & 0x7FFFF) << 4;
    uint64_t& xcontext = cpu_state.cop0[cop0_reg::xcontext];
    xcontext = (xcontext & xcontext_pte_base) | (address >> 62) << 31 | ((address >> 13) & 0x7FFFFFF) << 4;
}

// A TLB fault also puts VPN2 with R in EntryHi, whose ASID stays.
void fill_entry_hi(uint64_t address) {
    uint64_t& entry_hi = cpu_state.cop0[cop0_reg::entry_hi];
    entry_hi = (entry_hi & entry_hi_asid) | (address & entry_hi_vpn2);
}

// EPC and BD only when EXL was clear: an exception inside a handler keeps the first one's
// return address. A TLB miss goes to the refill vector then (the 64-bit one when the mode's
// address space is), and to the general vector inside a handler.
void take_exception(int code) {
    const console_pass_state& pass = console_pass;
    uint64_t& status = cpu_state.cop0[cop0_reg::status];
    uint64_t& cause = cpu_state.cop0[cop0_reg::cause];
    bool handler_running = (status & status_bits::exl) != 0;
    bool wide = wide_addressing();
    if (!handler_running) {
        bool in_slot = pass.in_slot && !pass.epc_is_bad_vaddr;
        cpu_state.cop0[cop0_reg::epc] =
            pass.epc_is_bad_vaddr ? pass.bad_vaddr : sign_extend_32(in_slot ? pass.here - 4 : pass.here);
        cause = in_slot ? (cause | cause_bits::bd) : (cause & ~uint64_t{cause_bits::bd});
    }
    // CE names the coprocessor of an unusable-coprocessor exception and is 0 for the others.
    uint64_t coprocessor = code == exception_code::coprocessor_unusable ? pass.coprocessor : 0;
    cause = (cause & ~uint64_t{cause_bits::exc_code | cause_bits::ce}) |
            uint64_t(code) << cause_bits::exc_code_shift | coprocessor << cause_bits::ce_shift;
    if (sets_bad_vaddr(code)) {
        cpu_state.cop0[cop0_reg::bad_vaddr] = pass.bad_vaddr;
        fill_bad_vpn2(pass.bad_vaddr);
    }
    if (pass.fills_tlb_context) fill_entry_hi(pass.bad_vaddr);
    if (pass.sets_fcr31) console_cpu.fcr31 = pass.fcr31_taken;
    status |= status_bits::exl;

    uint32_t offset = general_vector;
    if (pass.refill && !handler_running) offset = wide ? xtlb_refill_vector : refill_vector;
    cpu_state.pc = ((status & status_bits::bev) ? boot_vector_base : vector_base) + offset;
    cpu_state.delay_slot_pending = 0;
    console_cpu.wide_target_pending = 0;
}

void record_fetch_fault(console_fetch_record& fetch, int code, int refill, uint64_t address, int wide) {
    fetch.faulted = 1;
    fetch.code = static_cast<uint8_t>(code);
    fetch.refill = refill;
    fetch.bad_vaddr = address;
    fetch.wide_target = wide;
}

} // namespace

uint32_t console_fetch() {
    int from_slot = cpu_state.delay_slot_pending == 1;
    uint32_t address = from_slot ? cpu_state.delay_slot_pc : cpu_state.pc;
    console_fetch_record& fetch = console_cpu.fetch;
    start_fetch_record(fetch, address, from_slot);
    decoded_instr.word = 0;
    console_cpu.last_data_access = {};
    if (!from_slot && console_cpu.wide_target_pending && address == low_half(console_cpu.wide_target)) {
        record_fetch_fault(fetch, exception_code::address_load, 0, console_cpu.wide_target, 1);
        return address;
    }
    uint64_t virtual_address = sign_extend_32(address);
    if (address & 3) {
        record_fetch_fault(fetch, exception_code::address_load, 0, virtual_address, 0);
        return address;
    }
    translation_window& window = console_windows.fetch;
    if (!window_holds(window, virtual_address)) {
        translation t = translate_and_keep(window, virtual_address, translate_fetch);
        if (t.exception >= 0) {
            record_fetch_fault(fetch, t.exception, t.refill, virtual_address, 0);
            return address;
        }
        // Code outside plain memory (a device, the cartridge, the PIF) is read through the bus.
        if (!window_holds(window, virtual_address)) {
            decoded_instr.word = static_cast<uint32_t>(console_bus_read(t.physical, 4));
            return address;
        }
    }
    decoded_instr.word = load_big_endian_32(window.host + (virtual_address - window.first));
    return address;
}

console_outcome console_execute(uint32_t stop_before) {
    const console_fetch_record& fetch = console_cpu.fetch;
    // The details of an exception are zero between passes (cleared once one is raised), so a
    // pass that raises none only sets up what every pass reads.
    console_pass.here = fetch.address;
    console_pass.in_slot = fetch.from_slot;
    console_pass.slot_set = 0;

    // Count and Random run every cycle; an interrupt they raise is taken at this instruction.
    // Only a pass that may stop before an exception needs them as they were.
    timer_values saved{};
    if (stop_before) saved = save_timers();
    advance_cop0_timers();
    // r0 reads 0 whatever a debugger stored in its slot; a stop before an exception keeps that.
    uint64_t stored_r0 = cpu_state.gpr[0];
    cpu_state.gpr[0] = 0;
    int code = no_exception;
    if (interrupt_pending()) [[unlikely]] {
        code = exception_code::interrupt;
        // At a target the pc cannot hold, EPC takes the whole address here too, so that ERET
        // comes back to that fetch's fault rather than to the code at its low half.
        console_pass.epc_is_bad_vaddr = fetch.faulted && fetch.wide_target;
        console_pass.bad_vaddr = fetch.bad_vaddr;
    } else if (fetch.faulted) [[unlikely]] {
        code = fetch.code;
        console_pass.bad_vaddr = fetch.bad_vaddr;
        console_pass.refill = fetch.refill;
        console_pass.fills_tlb_context = !sets_bad_vaddr(code) ? 0 : code <= exception_code::tlb_store;
        console_pass.epc_is_bad_vaddr = fetch.wide_target;
    } else {
        code = run_console_word(fetch.address);
    }
    cpu_state.gpr[0] = 0; // a write to r0 is discarded

    if (code == no_exception) [[likely]] {
        // A branch in the slot has just set up a slot of its own, which stays.
        if (fetch.from_slot && !console_pass.slot_set) cpu_state.delay_slot_pending = 0;
        advance_console_devices();
        return {console_carried_out, 0, fetch.address};
    }
    uint8_t exception = static_cast<uint8_t>(code);
    if ((stop_before >> exception) & 1) {
        restore_timers(saved);
        cpu_state.gpr[0] = stored_r0;
        console_pass = {};
        return {console_stopped_before_exception, exception, fetch.address};
    }
    take_exception(code);
    console_pass = {};
    advance_console_devices();
    return {console_exception_taken, exception, fetch.address};
}

int format_console_outcome(const console_outcome& outcome, char* text, size_t size) {
    const char* name = exception_code_names[outcome.exception & 31];
    switch (outcome.kind) {
    case console_exception_taken:
        return std::snprintf(text, size, "exception %u (%s) taken at 0x%08X", unsigned{outcome.exception},
                             name, unsigned{outcome.address});
    case console_stopped_before_exception:
        return std::snprintf(text, size, "stopped before exception %u (%s) at 0x%08X",
                             unsigned{outcome.exception}, name, unsigned{outcome.address});
    case console_carried_out:
        break;
    }
    return std::snprintf(text, size, "carried out");
}

// What the CPU shows when the PIF boot ROM hands over, as read on a console: Status with CU1, FR,
// SR and the three 64-bit addressing bits (so a TLB miss in kernel mode takes the XTLB refill
// vector); EPC, ErrorEPC, BadVAddr and LLAddr all ones, Context and XContext the BadVPN2 of that
// BadVAddr; Index 0x3F; Cause.CE 3. Registers the manual leaves undefined at reset that differ
// from one power-on to the next (EntryHi, EntryLo, PageMask, Cause.BD and ExcCode) start at zero. The
// watch registers hold a 36-bit address no access can reach.
void power_on_console_cpu() {
    cpu_state = cpu_registers{};
    console_cpu = console_cpu_state{};
    constexpr uint64_t all_ones = ~uint64_t{0};
    cpu_state.gpr[20] = 1;    // s4
    cpu_state.gpr[21] = 0x3F; // s5
    cpu_state.gpr[29] = sign_extend_32(0xA4001FFCu);
    uint64_t* cop0 = cpu_state.cop0;
    cop0[cop0_reg::index] = 0x3F;
    cop0[cop0_reg::random] = 31;
    cop0[cop0_reg::status] = 0x241000E0u; // CU1, FR, SR, KX, SX, UX
    cop0[cop0_reg::cause] = cause_bits::ce;
    cop0[cop0_reg::epc] = all_ones;
    cop0[cop0_reg::error_epc] = all_ones;
    cop0[cop0_reg::ll_addr] = 0xFFFFFFFFu;
    cop0[cop0_reg::watch_lo] = 0xFFFFFFFBu;
    cop0[cop0_reg::watch_hi] = 0xF;
    cop0[cop0_reg::bad_vaddr] = all_ones;
    fill_bad_vpn2(all_ones);
    // Config: EC (bits 30..28) reads 7, the 1:1.5 ratio of the console's clocks; the rest is
    // what the boot code writes (big-endian, kseg0 cached non-coherent).
    cop0[cop0_reg::config] = 0x7006E463u;
    cop0[cop0_reg::prid] = 0x00000B22u; // implementation 0x0B, revision 2.2
    // The entries' contents are undefined at reset; here they sit in xkphys, which never goes
    // through the TLB, so no address matches an entry until a program writes one.
    for (tlb_entry& entry : console_cpu.tlb)
        entry.entry_hi = unmatched_entry_hi;
    cpu_state.pc = 0xA4000040u;
}

int console_translate(uint64_t virtual_address, bool write, uint32_t* physical) {
    translation t = translate_address(virtual_address, write ? translate_store : translate_load);
    if (t.exception >= 0) return -1;
    *physical = t.physical;
    return 0;
}

void set_console_interrupt_line(unsigned line, bool raised) {
    constexpr unsigned first_external = 2, last_external = 6;
    if (line < first_external || line > last_external) return;
    uint64_t bit = uint64_t{1} << (8 + line);
    uint64_t& cause = cpu_state.cop0[cop0_reg::cause];
    cause = raised ? (cause | bit) : (cause & ~bit);
}
