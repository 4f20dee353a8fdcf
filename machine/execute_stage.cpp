// The execute stage of one pass, as the debugger loop, the gdb stub and the tracer run it.
#include "machine/execute_stage.h"

#include <cstring>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"

namespace {

constexpr char reading_name[mnemonic_buffer_size] = "Reading";

int fetch_was_delay_slot;

} // namespace

uint32_t fetch_instruction() {
    std::memcpy(mnemonic_buffer, reading_name, mnemonic_buffer_size);
    fetch_was_delay_slot = cpu_state.delay_slot_pending == 1;
    uint32_t address = fetch_was_delay_slot ? cpu_state.delay_slot_pc : cpu_state.pc;
    uint32_t word = 0;
    // 32-bit address arithmetic; a refused byte reads as 0 and the word still runs.
    for (uint32_t k = 0; k < 4; ++k)
        word = (word << 8) | phys_read_byte(uint32_t(address + k));
    decoded_instr.word = word;
    return address;
}

int fetched_from_delay_slot() {
    return fetch_was_delay_slot;
}

int execute_fetched_instruction() {
    int result = execute_instruction();
    // Cleared even when the slot's own word is a branch that has just set it again.
    if (fetch_was_delay_slot) cpu_state.delay_slot_pending = 0;
    cpu_state.cop0[cop0_count_register] += 1;
    return result;
}
