#include "machine/machine_state.h"

#include <cstddef>
#include <cstring>

#include "machine/cartridge.h"
#include "machine/model.h"

machine_state machine;
memory_blocks machine_memory;
touched_pages machine_touched;

static_assert(offsetof(memory_blocks, rdram) == 0 && rdram_capacity % touched_page_size == 0);

void reset_machine() {
    cartridge_view cartridge = machine.cartridge;
    std::memset(&machine, 0, sizeof machine);
    std::memset(&machine_memory, 0, sizeof machine_memory);
    std::memset(&machine_touched, 0, sizeof machine_touched);
    put_cartridge_view(cartridge);
}

void reset_touched_machine() {
    cartridge_view cartridge = machine.cartridge;
    std::memset(&machine, 0, sizeof machine);
    put_cartridge_view(cartridge);
    // Sixty-four flags at a time, as eight loads joined: most resets find one or two pages among
    // the 2048 (and under the sanitizers each load is checked).
    constexpr size_t rdram_pages = rdram_capacity / touched_page_size;
    constexpr size_t group = 64;
    static_assert(rdram_pages % group == 0);
    for (size_t first = 0; first < rdram_pages; first += group) {
        uint64_t any = 0;
        for (size_t at = first; at < first + group; at += 8) {
            uint64_t eight;
            std::memcpy(&eight, machine_touched.page + at, sizeof eight);
            any |= eight;
        }
        if (any == 0) continue;
        for (size_t page = first; page < first + group; ++page)
            if (machine_touched.page[page])
                std::memset(memory.rdram + page * touched_page_size, 0, touched_page_size);
    }
    std::memset(reinterpret_cast<uint8_t*>(&machine_memory) + rdram_capacity, 0,
                sizeof machine_memory - rdram_capacity);
    std::memset(&machine_touched, 0, sizeof machine_touched);
}

void clear_machine() {
    eject_cartridge();
    reset_machine();
}

void power_on_machine(machine_model_id model, void (*progress)(int percent)) {
    machine.model = model;
    describe_model(model).power_on_cpu();
    if (progress) progress(50);
    copy_boot_code(progress);
    machine.run_flag = 1;
}
