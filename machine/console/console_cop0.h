// COP0 of the VR4300: register numbers, the bits the CPU itself reads, the privilege the Status
// register selects, and the moves to and from the registers with the bits each one keeps.
#pragma once
#include <cstdint>

#include "machine/cpu_state.h"

namespace cop0_reg {
// clang-format off
enum : uint8_t {
    index = 0,        random = 1,      entry_lo0 = 2,  entry_lo1 = 3,  context = 4,   page_mask = 5, wired = 6,
    bad_vaddr = 8,    count = 9,       entry_hi = 10,  compare = 11,   status = 12,   cause = 13,    epc = 14,    prid = 15,
    config = 16,      ll_addr = 17,    watch_lo = 18,  watch_hi = 19,  xcontext = 20,
    parity_error = 26, cache_error = 27, tag_lo = 28, tag_hi = 29, error_epc = 30,
};
// clang-format on
} // namespace cop0_reg

namespace status_bits {
constexpr uint32_t ie = 1u << 0;
constexpr uint32_t exl = 1u << 1;
constexpr uint32_t erl = 1u << 2;
constexpr unsigned ksu_shift = 3;
constexpr uint32_t ux = 1u << 5;
constexpr uint32_t sx = 1u << 6;
constexpr uint32_t kx = 1u << 7;
constexpr uint32_t im = 0xFFu << 8;
constexpr uint32_t bev = 1u << 22;
constexpr uint32_t re = 1u << 25;
constexpr uint32_t fr = 1u << 26;
constexpr uint32_t cu0 = 1u << 28;
constexpr uint32_t cu1 = 1u << 29;
constexpr uint32_t cu2 = 1u << 30;
} // namespace status_bits

namespace cause_bits {
constexpr uint32_t bd = 1u << 31;
constexpr unsigned ce_shift = 28;
constexpr uint32_t ce = 3u << ce_shift;
constexpr uint32_t ip = 0xFFu << 8;
constexpr uint32_t ip7 = 1u << 15;
constexpr unsigned exc_code_shift = 2;
constexpr uint32_t exc_code = 0x1Fu << exc_code_shift;
} // namespace cause_bits

// Cause.ExcCode values.
namespace exception_code {
// clang-format off
enum : uint8_t {
    interrupt = 0,       tlb_modified = 1,  tlb_load = 2,  tlb_store = 3,     address_load = 4, address_store = 5,
    syscall = 8,         breakpoint = 9,    reserved_instruction = 10,        coprocessor_unusable = 11,
    overflow = 12,       trap = 13,         floating_point = 15,              watch = 23,
};
// clang-format on
} // namespace exception_code

// The short names the VR4300 user's manual gives each ExcCode; "" where it defines none.
// clang-format off
constexpr const char* exception_code_names[32] = {
    /* 00 */ "Int", "Mod", "TLBL", "TLBS", "AdEL", "AdES", "IBE", "DBE",
    /* 08 */ "Sys", "Bp",  "RI",   "CpU",  "Ov",   "Tr",   "",    "FPE",
    /* 10 */ "",    "",    "",     "",     "",     "",     "",    "WATCH",
    /* 18 */ "",    "",    "",     "",     "",     "",     "",    "",
};
// clang-format on

// Status.KSU with EXL and ERL: either of those forces kernel mode. KSU = 3 is undefined in the
// manual; it runs as user mode here.
enum privilege_level : uint8_t { kernel_mode, supervisor_mode, user_mode };

inline uint32_t status_register() {
    return low_half(cpu_state.cop0[cop0_reg::status]);
}

inline privilege_level current_privilege() {
    uint32_t status = status_register();
    if (status & (status_bits::exl | status_bits::erl)) return kernel_mode;
    uint32_t ksu = (status >> status_bits::ksu_shift) & 3;
    if (ksu == 0) return kernel_mode;
    return ksu == 1 ? supervisor_mode : user_mode;
}

// The 64-bit address space (and the 64-bit instructions) for the current mode: KX, SX or UX.
inline bool wide_addressing() {
    constexpr uint32_t wide_bit[] = {status_bits::kx, status_bits::sx, status_bits::ux};
    return (status_register() & wide_bit[current_privilege()]) != 0;
}

// 64-bit operations are reserved instructions in 32-bit user and supervisor mode; kernel mode
// has them whatever KX says.
inline bool doubleword_operations_allowed() {
    return current_privilege() == kernel_mode || wide_addressing();
}

// An interrupt is taken: IE set, EXL and ERL clear, and a raised line that Status enables.
inline bool interrupt_pending() {
    uint32_t status = status_register();
    if ((status & (status_bits::ie | status_bits::exl | status_bits::erl)) != status_bits::ie) return false;
    return (low_half(cpu_state.cop0[cop0_reg::cause]) & status & cause_bits::ip) != 0;
}

// WatchLo's read or write bit is set and WatchHi's physical bits 35..32 are clear: an access can
// raise WATCH. The power-on values set both bits but also WatchHi's: no 32-bit address meets them.
inline bool watch_armed() {
    return (cpu_state.cop0[cop0_reg::watch_lo] & 3) != 0 && (cpu_state.cop0[cop0_reg::watch_hi] & 0xF) == 0;
}

inline bool cop0_usable() {
    return current_privilege() == kernel_mode || (status_register() & status_bits::cu0);
}
inline bool cop1_usable() {
    return (status_register() & status_bits::cu1) != 0;
}

// The value DMFC0 reads: a 32-bit register sign-extended, a 64-bit one whole, an unused number
// the last value moved to COP0. MFC0 reads its low half sign-extended.
uint64_t read_cop0(unsigned reg);
// MTC0 and DMTC0: the value as the move delivers it, kept under the register's write mask,
// with the side effects of writing Compare, Wired and Count.
void write_cop0(unsigned reg, uint64_t value);

constexpr uint32_t random_start = 31;

// One cycle of the timers: Random steps down from 31 to Wired, Count advances every second cycle
// and raises IP7 when it reaches Compare. Inline: every pass runs it.
inline void advance_cop0_timers() {
    // Random counts down to Wired and starts again at 31. With Wired above 31 it runs on below 0
    // through the 6-bit field until it meets Wired.
    uint64_t& random = cpu_state.cop0[cop0_reg::random];
    random = random == cpu_state.cop0[cop0_reg::wired] ? random_start : (random - 1) & 0x3F;

    // The pipeline runs one instruction a cycle; Count runs at half the pipeline clock.
    console_cpu.count_phase ^= 1;
    if (console_cpu.count_phase) return;
    uint64_t& count = cpu_state.cop0[cop0_reg::count];
    count = (count + 1) & 0xFFFFFFFFu;
    if (count == cpu_state.cop0[cop0_reg::compare]) [[unlikely]]
        cpu_state.cop0[cop0_reg::cause] |= cause_bits::ip7;
}
