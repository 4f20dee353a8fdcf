// The R4300i register file, the code view's addresses and the power-on reset.
#pragma once
#include <cstdint>

struct cpu_registers {
    uint64_t gpr[32];
    uint64_t hi;
    uint64_t lo;
    uint64_t cop0[32];
    uint64_t fpr[32];
    uint32_t pc;
    uint32_t delay_slot_pc;
    int delay_slot_pending;
};

extern cpu_registers cpu_state;
extern uint32_t code_view_addr;
extern uint32_t code_view_min;

constexpr unsigned cop0_count_register = 9;

// Power-on values; the MI version bytes go through the memory map.
void reset_cpu();

// Back to program-start values (all zero): the state a test starts from.
void clear_cpu_state();

constexpr uint32_t low_half(uint64_t value) {
    return static_cast<uint32_t>(value);
}
constexpr uint32_t high_half(uint64_t value) {
    return static_cast<uint32_t>(value >> 32);
}
constexpr uint64_t make_u64(uint32_t high, uint32_t low) {
    return (uint64_t{high} << 32) | low;
}
// The narrowing casts are modulo 2^n (defined since C++20), so each extension is one
// sign-extending move rather than a test and a select.
constexpr uint64_t sign_extend_32(uint32_t value) {
    return static_cast<uint64_t>(int64_t{static_cast<int32_t>(value)});
}
constexpr uint64_t sign_extend_16(uint32_t value) {
    return static_cast<uint64_t>(int64_t{static_cast<int16_t>(value)});
}
constexpr uint64_t sign_extend_8(uint32_t value) {
    return static_cast<uint64_t>(int64_t{static_cast<int8_t>(value)});
}
