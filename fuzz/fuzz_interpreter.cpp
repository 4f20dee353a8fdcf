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

// What reset_cpu changes in a machine that reset_touched_machine has just cleared, byte by byte:
// that machine is the same for every input, and so are the bytes reset_cpu writes into it. Found
// once by running both and comparing; each input then stores those bytes, where reset_cpu itself
// cost as much as the reset, its MI bytes going one by one through the map's traced walk.
struct reset_byte {
    uint8_t* at;
    uint8_t value;
};
constexpr size_t most_reset_bytes = 64;
reset_byte cpu_reset_bytes[most_reset_bytes];
size_t cpu_reset_byte_count = 0;

// The machine's parts a reset sets: its state, the memory blocks past RDRAM (which reset_touched_
// machine clears whole) and the touched flags. RDRAM itself it clears only where touched, and
// reset_cpu writes none of it.
struct reset_part {
    uint8_t* bytes;
    size_t size;
};
const reset_part reset_parts[] = {
    {reinterpret_cast<uint8_t*>(&machine), sizeof machine},
    {reinterpret_cast<uint8_t*>(&machine_memory) + rdram_capacity, sizeof machine_memory - rdram_capacity},
    {reinterpret_cast<uint8_t*>(&machine_touched), sizeof machine_touched},
};

void note_cpu_reset_bytes() {
    static uint8_t cleared[sizeof machine + sizeof machine_memory - rdram_capacity + sizeof machine_touched];
    reset_touched_machine();
    uint8_t* copy = cleared;
    for (const reset_part& part : reset_parts) {
        std::memcpy(copy, part.bytes, part.size);
        copy += part.size;
    }
    reset_cpu();
    copy = cleared;
    for (const reset_part& part : reset_parts) {
        for (size_t i = 0; i < part.size; ++i) {
            if (part.bytes[i] == copy[i]) continue;
            if (cpu_reset_byte_count == most_reset_bytes)
                fuzz_failure("reset_cpu changes more than %zu bytes", most_reset_bytes);
            cpu_reset_bytes[cpu_reset_byte_count++] = {part.bytes + i, part.bytes[i]};
        }
        copy += part.size;
    }
    // RDRAM must be as the reset left it: reset_cpu stores nothing there.
    for (size_t page = 0; page < rdram_capacity / touched_page_size; ++page)
        if (machine_touched.page[page]) fuzz_failure("reset_cpu touched RDRAM");
}

void reset_machine_for_input() {
    reset_touched_machine();
    for (size_t i = 0; i < cpu_reset_byte_count; ++i)
        *cpu_reset_bytes[i].at = cpu_reset_bytes[i].value;
}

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
    note_cpu_reset_bytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    reset_machine_for_input();

    for (unsigned count = take_byte(input) & 15; count > 0; --count) {
        uint8_t selector = take_byte(input);
        set_register(selector, take_u64(input));
    }
    for (unsigned count = take_byte(input) & 15; count > 0; --count) {
        uint32_t address = take_u32(input);
        poke_byte(address, take_byte(input));
    }
    // The words are big-endian in the input as in memory: their bytes go in as they are.
    size_t words = bytes_left(input) / 4;
    if (words > most_words) words = most_words;
    if (words) std::memcpy(memory.sp_dmem + code_offset, input.data + input.at, 4 * words);

    run_flag = 1;
    run_fuzz_passes(most_passes);
    return 0;
}
