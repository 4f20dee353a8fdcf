// The interpreter through the shared execute stage, from any machine state and any code.
// Input: a count and that many register settings (selector byte, 64-bit value), a count and
// that many memory bytes (32-bit address, value), then instruction words placed at the reset
// pc. Every pass must give a step result of -1, 0 or 1 and leave a terminated name behind, and
// the run must stop by itself within the pass budget or by the machine's own stops.
#include <cstdint>
#include <cstring>

#include "fuzz_machine.h"
#include "fuzz_passes.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/memory_map.h"
#include "machine/pass.h"
#include "shell/rom_image.h"

namespace {

constexpr uint32_t code_offset = 0x40; // sp_dmem offset of the reset pc 0xA4000040
constexpr size_t most_words = (4096 - code_offset) / 4;
constexpr unsigned most_passes = 4096;

void set_register(uint8_t selector, uint64_t value) {
    selector %= 101;
    if (selector < 32)
        cpu_state.gpr[selector] = value;
    else if (selector == 32)
        cpu_state.hi = value;
    else if (selector == 33)
        cpu_state.lo = value;
    else if (selector < 66)
        cpu_state.cop0[selector - 34] = value;
    else if (selector < 98)
        cpu_state.fpr[selector - 66] = value;
    else if (selector == 98)
        cpu_state.pc = static_cast<uint32_t>(value);
    else if (selector == 99)
        cpu_state.delay_slot_pc = static_cast<uint32_t>(value);
    else
        cpu_state.delay_slot_pending = static_cast<int>(value & 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    open_pattern_cartridge();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    reset_touched_machine();
    reset_cpu();

    for (unsigned count = take_byte(input) & 15; count > 0; --count) {
        uint8_t selector = take_byte(input);
        set_register(selector, take_u64(input));
    }
    for (unsigned count = take_byte(input) & 15; count > 0; --count) {
        uint32_t address = take_u32(input);
        poke_byte(address, take_byte(input));
    }
    size_t words = 0;
    while (bytes_left(input) >= 4 && words < most_words) {
        uint32_t word = take_u32(input);
        size_t offset = code_offset + 4 * words++;
        memory.sp_dmem[offset] = static_cast<uint8_t>(word >> 24);
        memory.sp_dmem[offset + 1] = static_cast<uint8_t>(word >> 16);
        memory.sp_dmem[offset + 2] = static_cast<uint8_t>(word >> 8);
        memory.sp_dmem[offset + 3] = static_cast<uint8_t>(word);
    }

    run_flag = 1;
    run_fuzz_passes(most_passes);
    return 0;
}
