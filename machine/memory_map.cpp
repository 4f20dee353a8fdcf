#include "machine/memory_map.h"

#include <cstring>

#include "machine/cartridge.h"
#include "machine/console/console_bus.h"
#include "machine/console/console_cpu.h"

// The documented map in its own order; the SP program-counter window has no storage of its
// own and aliases the first 8 bytes of the SP registers. Every block is plain storage.
constexpr memory_block boot_memory_blocks[] = {
    {0x00000000u, rdram_size, offsetof(memory_blocks, rdram)},
    {0x03F00000u, 40, offsetof(memory_blocks, rdram_regs)},
    {0x04000000u, 4096, offsetof(memory_blocks, sp_dmem)},
    {0x04001000u, 4096, offsetof(memory_blocks, sp_imem)},
    {0x04040000u, 32, offsetof(memory_blocks, sp_regs)},
    {0x04080000u, 8, offsetof(memory_blocks, sp_regs)},
    {0x04100000u, 32, offsetof(memory_blocks, dp_cmd_regs)},
    {0x04200000u, 16, offsetof(memory_blocks, dp_span_regs)},
    {0x04300000u, 56, offsetof(memory_blocks, mi_regs)},
    {0x04400000u, 56, offsetof(memory_blocks, vi_regs)},
    {0x04500000u, 24, offsetof(memory_blocks, ai_regs)},
    {0x04600000u, 52, offsetof(memory_blocks, pi_regs)},
    {0x04700000u, 32, offsetof(memory_blocks, ri_regs)},
    {0x04800000u, 28, offsetof(memory_blocks, si_regs)},
};
constexpr size_t boot_memory_block_count = sizeof boot_memory_blocks / sizeof boot_memory_blocks[0];

namespace {

bool in_cartridge(uint32_t physical) {
    return physical >= cartridge_base && physical <= cartridge_end;
}

// A tool's virtual address on the console: kseg0 and kseg1 straight onto the physical space in
// every mode (as a 32-bit address too, the way gdb may send one zero-extended), every other
// address translated as the program would reach it now, without an exception or a change of
// state. The mapping is looked up as for a read, so a tool may write a page the TLB holds clean.
int console_tool_address(uint64_t address, uint32_t* physical) {
    uint64_t high = address >> 32;
    uint32_t low = static_cast<uint32_t>(address);
    if ((high == 0 || high == 0xFFFFFFFFu) && low >= 0x80000000u && low < 0xC0000000u) {
        *physical = physical_address(low);
        return 0;
    }
    return console_translate(address, false, physical);
}

} // namespace

// The address is kept as the program used it (low 32 bits), the way the user saw it.
void refuse_access(uint64_t address) {
    if (run_flag) first_refused_access.in_run = static_cast<uint32_t>(address);
    run_flag = 0;
    if (!first_refused_access.recorded) {
        first_refused_access.recorded = 1;
        first_refused_access.address = static_cast<uint32_t>(address);
    }
}

uint8_t* find_block_byte(uint32_t physical) {
    if (uint8_t* byte = find_memory_byte(physical)) return byte;
    for (const memory_block& block : boot_memory_blocks) {
        uint32_t offset = physical - block.first;
        if (physical >= block.first && offset < block.size)
            return reinterpret_cast<uint8_t*>(&memory) + block.storage + offset;
    }
    return nullptr;
}

uint8_t phys_read_byte_by_table(uint64_t address) {
    uint32_t physical = physical_address(address);
    // Before the blocks: no block lies in the cartridge domain, and code runs from it.
    if (in_cartridge(physical)) {
        uint8_t value = 0;
        // Past the end of the image the address is still mapped; the data is simply absent.
        read_cartridge_byte(physical - cartridge_base, &value);
        return value;
    }
    if (uint8_t* byte = find_block_byte(physical)) return *byte;
    refuse_access(address);
    return 0;
}

void phys_write_byte_by_table(uint64_t address, uint32_t value) {
    uint32_t physical = physical_address(address);
    if (uint8_t* byte = find_block_byte(physical)) {
        *byte = static_cast<uint8_t>(value);
        return;
    }
    refuse_access(address);
}

uint64_t phys_read_bytes_one_by_one(uint64_t address, uint32_t size) {
    // Each byte is shifted into place on its own, so no read waits on the one before.
    uint64_t value = 0;
    for (uint32_t k = 0; k < size; ++k)
        value |= uint64_t{phys_read_byte(address + k)} << (8 * (size - 1 - k));
    return value;
}

void phys_write_bytes_one_by_one(uint64_t address, uint64_t value, uint32_t size) {
    for (uint32_t k = 0; k < size; ++k)
        phys_write_byte(address + k, static_cast<uint32_t>(value >> (8 * (size - 1 - k))));
}

int peek_byte(uint64_t address, uint8_t* value) {
    if (machine.model == model_console) {
        uint32_t physical;
        if (console_tool_address(address, &physical) != 0) return -1;
        return console_bus_peek(physical, value);
    }
    uint32_t physical = physical_address(address);
    if (uint8_t* byte = find_block_byte(physical)) {
        *value = *byte;
        return 0;
    }
    if (in_cartridge(physical)) {
        *value = 0;
        read_cartridge_byte(physical - cartridge_base, value);
        return 0;
    }
    return -1;
}

int poke_byte(uint64_t address, uint8_t value) {
    if (machine.model == model_console) {
        uint32_t physical;
        if (console_tool_address(address, &physical) != 0) return -1;
        return console_bus_poke(physical, value);
    }
    uint8_t* byte = find_block_byte(physical_address(address));
    if (!byte) return -1;
    *byte = value;
    mark_touched(byte);
    return 0;
}
