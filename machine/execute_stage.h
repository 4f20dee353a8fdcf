// The execute stage of one pass, shared by the debugger loop and the companions.
// Split in two because the debugger draws the instruction line between fetch and execution.
// Inline: every instruction of a run passes through both halves, and a call to each cost as much
// as a simple instruction's own work.
#pragma once
#include <cstdint>
#include <cstring>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"

namespace execute_stage_detail {

constexpr char reading_name[mnemonic_buffer_size] = "Reading";

inline int fetch_was_delay_slot;

} // namespace execute_stage_detail

// Puts "Reading" into mnemonic_buffer, reads the word at delay_slot_pc when a delay slot is
// pending and at pc otherwise (byte by byte through the memory map), stores it in
// decoded_instr and returns the address it was read from.
inline uint32_t fetch_instruction() {
    using namespace execute_stage_detail;
    std::memcpy(mnemonic_buffer, reading_name, mnemonic_buffer_size);
    int from_slot = cpu_state.delay_slot_pending == 1;
    fetch_was_delay_slot = from_slot;
    uint32_t address = from_slot ? cpu_state.delay_slot_pc : cpu_state.pc;
    // 32-bit address arithmetic; a refused byte reads as 0 and the word still runs. The bytes are
    // read in ascending order and each shifted into place on its own, so the four reads do not
    // wait on one another's results.
    uint32_t word = 0;
    for (uint32_t k = 0; k < 4; ++k)
        word |= uint32_t{phys_read_byte(uint32_t(address + k))} << (24 - 8 * k);
    decoded_instr.word = word;
    return address;
}

// 1 when the last fetch came from the delay slot.
inline int fetched_from_delay_slot() {
    return execute_stage_detail::fetch_was_delay_slot;
}

// Executes the fetched word, clears delay_slot_pending if it came from the slot, adds 1 to
// Count and returns the step result.
inline int execute_fetched_instruction() {
    int result = execute_instruction();
    // Cleared even when the slot's own word is a branch that has just set it again.
    if (execute_stage_detail::fetch_was_delay_slot) cpu_state.delay_slot_pending = 0;
    cpu_state.cop0[cop0_count_register] += 1;
    return result;
}
