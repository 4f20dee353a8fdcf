#include "machine/console/console_bus.h"

#include <cstddef>

#include "machine/cartridge.h"
#include "machine/console/device_parts.h"
#include "machine/console/device_registers.h"
#include "machine/memory_map.h"

namespace {

enum region_kind : uint8_t {
    rdram_memory,
    rdram_registers,
    storage,
    device,
    cartridge,
    open_bus, // a cartridge domain with nothing behind it
    pif,
};

struct bus_region {
    uint32_t first;
    uint32_t size;
    region_kind kind;
    size_t storage_offset = 0; // into memory_blocks, for storage
    const device_block* block = nullptr;
};

constexpr uint32_t block_span(uint8_t count) {
    return 4u * count;
}

// In address order. Everything else (the rest of each block's megabyte, 0x04900000..0x04FFFFFF,
// the PIF's reserved space, 0x80000000 and up) answers nothing.
const bus_region regions[] = {
    {0x00000000u, 0x03F00000u, rdram_memory},
    {0x03F00000u, 0x00100000u, rdram_registers},
    {0x04000000u, sizeof memory.sp_dmem, storage, offsetof(memory_blocks, sp_dmem)},
    {0x04001000u, sizeof memory.sp_imem, storage, offsetof(memory_blocks, sp_imem)},
    {0x04040000u, block_span(8), device, 0, &sp_block},
    {0x04080000u, block_span(2), device, 0, &sp_pc_block},
    {0x04100000u, block_span(8), device, 0, &dp_block},
    {0x04200000u, sizeof memory.dp_span_regs, storage, offsetof(memory_blocks, dp_span_regs)},
    {0x04300000u, block_span(4), device, 0, &mi_block},
    {0x04400000u, block_span(14), device, 0, &vi_block},
    {0x04500000u, block_span(6), device, 0, &ai_block},
    {0x04600000u, block_span(13), device, 0, &pi_block},
    {0x04700000u, block_span(8), device, 0, &ri_block},
    {0x04800000u, block_span(7), device, 0, &si_block},
    {0x05000000u, 0x01000000u, open_bus}, // domain 2, address 1
    {0x06000000u, 0x02000000u, open_bus}, // domain 1, address 1
    {0x08000000u, 0x08000000u, open_bus}, // domain 2, address 2
    {cartridge_base, cartridge_end - cartridge_base + 1, cartridge},
    {pif_base, pif_window_size, pif},
    {0x1FD00000u, 0x80000000u - 0x1FD00000u, open_bus}, // domain 1, address 3
};

const bus_region* find_region(uint32_t physical) {
    if (physical < 0x03F00000u) return &regions[0];
    for (const bus_region& region : regions)
        if (physical - region.first < region.size) return &region;
    return nullptr;
}

uint8_t* storage_byte(const bus_region& region, uint32_t physical) {
    return reinterpret_cast<uint8_t*>(&memory) + region.storage_offset + (physical - region.first);
}

uint32_t word_byte(uint32_t word, uint32_t physical) {
    return (word >> (8 * (3 - (physical & 3u)))) & 0xFFu;
}

// One access's bytes, each from its own region; the first byte nothing answers is noted.
struct access_state {
    bool side_effects;
    bool unanswered;
    uint32_t first_unanswered;
};

void unanswered(access_state& access, uint32_t physical) {
    if (access.unanswered) return;
    access.unanswered = true;
    access.first_unanswered = physical;
}

// The byte at an address, or unanswered (0 or the open bus). A register byte costs a register
// read: an access reads each register it touches once, through read_register_bytes.
uint8_t read_byte(const bus_region* region, uint32_t physical, access_state& access) {
    if (!region) {
        unanswered(access, physical);
        return 0;
    }
    switch (region->kind) {
    case rdram_memory: {
        bool readable = false;
        const uint8_t* byte = find_rdram_byte(physical, &readable);
        return byte && readable ? *byte : 0;
    }
    case rdram_registers: {
        uint32_t word = read_rdram_register(physical & ~3u);
        return static_cast<uint8_t>(word_byte(word, physical));
    }
    case storage:
        return *storage_byte(*region, physical);
    case device:
        return 0; // whole words, in read_bytes
    case cartridge: {
        uint8_t value = 0;
        if (read_cartridge_byte(physical - cartridge_base, &value) == 0) return value;
        unanswered(access, physical);
        return open_bus_byte(physical);
    }
    case open_bus:
        unanswered(access, physical);
        return open_bus_byte(physical);
    case pif: {
        uint32_t offset = physical - pif_base;
        return offset >= pif_ram_offset ? machine.devices.pif_ram[offset - pif_ram_offset] : 0;
    }
    }
    return 0;
}

// Reads each register of an access once: the word's bytes for every byte of it the access
// wants. Anything else byte by byte.
uint64_t read_bytes(uint32_t physical, unsigned size, access_state& access) {
    uint64_t value = 0;
    for (unsigned k = 0; k < size;) {
        uint32_t here = physical + k;
        const bus_region* region = find_region(here);
        if (region && region->kind == device) {
            uint32_t offset = (here - region->first) & ~3u;
            uint32_t word = access.side_effects ? read_device_register(*region->block, offset)
                                                : peek_device_register(*region->block, offset);
            do {
                value = (value << 8) | word_byte(word, physical + k);
                ++k;
            } while (k < size && ((physical + k) & 3u) != 0);
            continue;
        }
        value = (value << 8) | read_byte(region, here, access);
        ++k;
    }
    return value;
}

void write_device_bytes(const bus_region& region, uint32_t physical, uint64_t value, unsigned count) {
    uint32_t offset = (physical - region.first) & ~3u;
    uint32_t word = peek_device_register(*region.block, offset);
    for (unsigned k = 0; k < count; ++k) {
        unsigned shift = 8 * (3 - ((physical + k) & 3u));
        uint32_t byte = static_cast<uint32_t>(value >> (8 * (count - 1 - k))) & 0xFFu;
        word = (word & ~(0xFFu << shift)) | byte << shift;
    }
    write_device_register(*region.block, offset, word);
}

// A byte nothing takes is unanswered; the cartridge and the boot ROM take none.
void write_byte(const bus_region* region, uint32_t physical, uint8_t value, access_state& access) {
    if (!region) {
        unanswered(access, physical);
        return;
    }
    switch (region->kind) {
    case rdram_memory: {
        bool readable = false;
        if (uint8_t* byte = find_rdram_byte(physical, &readable)) {
            *byte = value;
            mark_touched(byte);
        }
        return;
    }
    case storage:
        *storage_byte(*region, physical) = value;
        return;
    case pif:
        if (physical - pif_base >= pif_ram_offset) {
            machine.devices.pif_ram[physical - pif_base - pif_ram_offset] = value;
            return;
        }
        unanswered(access, physical);
        return;
    case cartridge:
    case open_bus:
        unanswered(access, physical);
        return;
    case rdram_registers:
    case device:
        return; // whole words, in write_bytes
    }
}

// A register takes the bytes of one store in one write; an RDRAM register takes the word too.
void write_bytes(uint32_t physical, uint64_t value, unsigned size, access_state& access) {
    for (unsigned k = 0; k < size;) {
        uint32_t here = physical + k;
        const bus_region* region = find_region(here);
        unsigned in_word = 4 - (here & 3u);
        unsigned count = in_word < size - k ? in_word : size - k;
        uint64_t piece = (value >> (8 * (size - k - count))) & ((uint64_t{1} << (8 * count)) - 1);
        if (region && region->kind == device) {
            write_device_bytes(*region, here, piece, count);
            k += count;
            continue;
        }
        if (region && region->kind == rdram_registers) {
            uint32_t word = read_rdram_register(here & ~3u);
            for (unsigned n = 0; n < count; ++n) {
                unsigned shift = 8 * (3 - ((here + n) & 3u));
                uint32_t byte = static_cast<uint32_t>(piece >> (8 * (count - 1 - n))) & 0xFFu;
                word = (word & ~(0xFFu << shift)) | byte << shift;
            }
            write_rdram_register(here & ~3u, word);
            k += count;
            continue;
        }
        write_byte(region, here, static_cast<uint8_t>(value >> (8 * (size - 1 - k))), access);
        ++k;
    }
}

bool fits(const bus_region& region, uint32_t physical, unsigned size) {
    return size <= region.size && physical - region.first <= region.size - size;
}

} // namespace

uint64_t console_bus_read(uint32_t physical, unsigned size) {
    // RDRAM laid out flat takes nearly every access.
    uint32_t flat_end = machine.devices.rdram_flat_end;
    if (physical < flat_end && size <= flat_end - physical)
        return load_big_endian(memory.rdram + physical, size);
    const bus_region* region = find_region(physical);
    if (region && region->kind == storage && fits(*region, physical, size))
        return load_big_endian(storage_byte(*region, physical), size);
    access_state access = {true, false, 0};
    uint64_t value = read_bytes(physical, size, access);
    if (access.unanswered) record_machine_note(note_unmapped_read, access.first_unanswered);
    return value;
}

void console_bus_write(uint32_t physical, uint64_t value, unsigned size) {
    uint32_t flat_end = machine.devices.rdram_flat_end;
    uint8_t* bytes = nullptr;
    if (physical < flat_end && size <= flat_end - physical) {
        bytes = memory.rdram + physical;
    } else if (const bus_region* region = find_region(physical);
               region && region->kind == storage && fits(*region, physical, size)) {
        bytes = storage_byte(*region, physical);
    }
    if (bytes) {
        store_big_endian(bytes, value, size);
        mark_touched(bytes);
        mark_touched(bytes + size - 1);
        return;
    }
    access_state access = {true, false, 0};
    write_bytes(physical, value, size, access);
    if (access.unanswered) record_machine_note(note_unmapped_write, access.first_unanswered);
}

// RDRAM where no module sits answers nothing to a tool either.
int console_bus_peek(uint32_t physical, uint8_t* value) {
    bool readable = false;
    if (physical < 0x03F00000u && !find_rdram_byte(physical, &readable)) return -1;
    access_state access = {false, false, 0};
    uint8_t byte = read_bytes(physical, 1, access) & 0xFFu;
    if (access.unanswered) return -1;
    *value = byte;
    return 0;
}

int console_bus_poke(uint32_t physical, uint8_t value) {
    const bus_region* region = find_region(physical);
    if (!region) return -1;
    switch (region->kind) {
    case device: {
        uint8_t* bytes = region->block->storage();
        bytes[physical - region->first] = value;
        return 0;
    }
    case rdram_registers:
    case cartridge:
    case open_bus:
        return -1;
    case rdram_memory: {
        bool readable = false;
        uint8_t* byte = find_rdram_byte(physical, &readable);
        if (!byte) return -1;
        *byte = value;
        mark_touched(byte);
        return 0;
    }
    case storage:
    case pif:
        break;
    }
    access_state access = {false, false, 0};
    write_byte(region, physical, value, access);
    return access.unanswered ? -1 : 0;
}
