// COP0's registers as the VR4300 keeps them: which bits each holds, what a move to it sets off,
// and the two timers that run on their own.
#include <cstdint>

#include "machine/console/console_cop0.h"
#include "machine/console/console_state.h"

namespace {

// The bits a move to each register changes; the others keep their value (read-only fields such
// as Context.BadVPN2 or Config.EC) or read as zero. 0 for the read-only and the unused numbers.
// clang-format off
constexpr uint64_t write_masks[32] = {
    /* 00 */ 0x000000008000003Full, 0,                     0x000000003FFFFFFFull, 0x000000003FFFFFFFull,
    /* 04 */ 0xFFFFFFFFFF800000ull, 0x0000000001FFE000ull, 0x000000000000003Full, 0,
    /* 08 */ 0,                     0x00000000FFFFFFFFull, 0xC00000FFFFFFE0FFull, 0x00000000FFFFFFFFull,
    /* 0C */ 0x00000000FF57FFFFull, 0x0000000000000300ull, 0xFFFFFFFFFFFFFFFFull, 0,
    /* 10 */ 0x000000000F00800Full, 0x00000000FFFFFFFFull, 0x00000000FFFFFFFBull, 0x000000000000000Full,
    /* 14 */ 0xFFFFFFFE00000000ull, 0,                     0,                     0,
    /* 18 */ 0,                     0,                     0x00000000000000FFull, 0,
    /* 1C */ 0x000000000FFFFFC0ull, 0,                     0xFFFFFFFFFFFFFFFFull, 0,
};

// The registers held in 64 bits: EntryLo0/1, Context, BadVAddr, EntryHi, EPC, XContext, ErrorEPC.
constexpr bool wide_registers[32] = {
    /* 00 */ false, false, true,  true,  true,  false, false, false,
    /* 08 */ true,  false, true,  false, false, false, true,  false,
    /* 10 */ false, false, false, false, true,  false, false, false,
    /* 18 */ false, false, false, false, false, false, true,  false,
};

// No storage behind these numbers: a read returns the value of the last move to COP0.
constexpr bool unused_registers[32] = {
    /* 00 */ false, false, false, false, false, false, false, true,
    /* 08 */ false, false, false, false, false, false, false, false,
    /* 10 */ false, false, false, false, false, true,  true,  true,
    /* 18 */ true,  true,  false, false, false, false, false, true,
};
// clang-format on

} // namespace

uint64_t read_cop0(unsigned reg) {
    reg &= 31;
    if (unused_registers[reg]) return console_cpu.cop0_latch;
    if (wide_registers[reg]) return cpu_state.cop0[reg];
    return sign_extend_32(low_half(cpu_state.cop0[reg]));
}

void write_cop0(unsigned reg, uint64_t value) {
    reg &= 31;
    console_cpu.cop0_latch = value;
    uint64_t& stored = cpu_state.cop0[reg];
    stored = (stored & ~write_masks[reg]) | (value & write_masks[reg]);
    if (reg == cop0_reg::compare) cpu_state.cop0[cop0_reg::cause] &= ~uint64_t{cause_bits::ip7};
    if (reg == cop0_reg::wired) cpu_state.cop0[cop0_reg::random] = random_start;
}
