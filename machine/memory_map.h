// The console's physical memory map: every byte the CPU or a screen touches goes through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/big_endian.h"
#include "machine/machine_state.h"

// Clears run_flag and records the address (the first one ever, and the first while run_flag was set).
void refuse_access(uint64_t address);

// A device behind a register block: a read and a write of one register byte at an offset into
// the block. The documented map has none (its registers are plain storage); a model with devices
// hangs its handlers here.
using device_read_fn = uint8_t (*)(uint32_t offset);
using device_write_fn = void (*)(uint32_t offset, uint8_t value);

// One block of a model's map.
struct memory_block {
    uint32_t first;
    uint32_t size;
    size_t storage; // offset of the block's bytes inside memory_blocks
    device_read_fn read = nullptr;
    device_write_fn write = nullptr;
};

// The documented map, in its order.
extern const memory_block boot_memory_blocks[];
extern const size_t boot_memory_block_count;

constexpr uint32_t physical_address(uint64_t address) {
    return static_cast<uint32_t>(address) & 0x1FFFFFFFu;
}

constexpr uint32_t cartridge_base = 0x10000000u;
constexpr uint32_t cartridge_end = 0x1FBFFFFFu;

// RDRAM and the two SP memories take nearly every access, so they are tested before the block
// table. No two blocks overlap, so testing these first cannot change which block serves an
// address. Returns nullptr for every other address.
inline uint8_t* find_memory_byte(uint32_t physical) {
    if (physical < rdram_size) return memory.rdram + physical;
    uint32_t sp_offset = physical - 0x04000000u;
    if (sp_offset < sizeof memory.sp_dmem) return memory.sp_dmem + sp_offset;
    sp_offset -= sizeof memory.sp_dmem;
    if (sp_offset < sizeof memory.sp_imem) return memory.sp_imem + sp_offset;
    return nullptr;
}

// The two SP memories lie side by side in the map and in the storage, so a span in either one,
// or across the edge between them, is one run of storage bytes.
constexpr uint32_t sp_memory_base = 0x04000000u;
constexpr uint32_t sp_memory_size = sizeof memory_blocks::sp_dmem + sizeof memory_blocks::sp_imem;
static_assert(offsetof(memory_blocks, sp_imem) ==
              offsetof(memory_blocks, sp_dmem) + sizeof memory_blocks::sp_dmem);

// The first of size bytes that all lie in RDRAM or all in the SP memories, or nullptr. Such an
// access reads and writes the same as its bytes one by one (no byte of it can be refused, and its
// low 29 address bits cannot wrap inside it), only at once.
inline uint8_t* find_memory_span(uint32_t physical, uint32_t size) {
    if (physical <= rdram_size - size) return memory.rdram + physical;
    uint32_t sp_offset = physical - sp_memory_base;
    if (sp_offset <= sp_memory_size - size)
        return reinterpret_cast<uint8_t*>(&memory) + offsetof(memory_blocks, sp_dmem) + sp_offset;
    return nullptr;
}
// The same for the four bytes of an instruction word.
inline const uint8_t* find_memory_word(uint32_t physical) {
    return find_memory_span(physical, 4);
}

// The addresses around one that find_memory_span serves from the same run of storage, for a
// reader that goes through them one after another (the fetches of a run): the word at `address`
// lies at host + (address - first) wherever address - first < word_starts, in 32-bit arithmetic
// (an address below first wraps to an offset past every run). Addresses that differ by less than
// the span share their top three bits, so the low 29 bits the map looks at run on with them. An
// address outside those runs gets a window that holds no address at all.
struct memory_window {
    uint32_t first;
    uint32_t word_starts; // the offsets at which a whole word starts: the run's size less 3
    const uint8_t* host;
};
constexpr memory_window empty_memory_window = {0, 0, nullptr};

inline memory_window find_memory_window(uint32_t address) {
    uint32_t physical = physical_address(address);
    if (physical < rdram_size) return {address - physical, rdram_size - 3, memory.rdram};
    uint32_t sp_offset = physical - sp_memory_base;
    if (sp_offset < sp_memory_size)
        return {address - sp_offset, sp_memory_size - 3,
                reinterpret_cast<const uint8_t*>(&memory) + offsetof(memory_blocks, sp_dmem)};
    return empty_memory_window;
}

// The rest of the map: the register blocks in the table's order, the cartridge, the unmapped
// addresses. Only the two operations below call these.
uint8_t phys_read_byte_by_table(uint64_t address);
void phys_write_byte_by_table(uint64_t address, uint32_t value);

// Inline so the interpreter's fetch, loads and stores reach the common blocks without a call.
inline uint8_t phys_read_byte(uint64_t address) {
    if (const uint8_t* byte = find_memory_byte(physical_address(address))) return *byte;
    return phys_read_byte_by_table(address);
}
inline void phys_write_byte(uint64_t address, uint32_t value) {
    uint32_t physical = physical_address(address);
    if (uint8_t* byte = find_memory_byte(physical)) {
        *byte = static_cast<uint8_t>(value);
        if (physical < rdram_size) mark_touched(byte); // the SP memories are cleared whole
        return;
    }
    phys_write_byte_by_table(address, value);
}

// Big-endian values of 4 or 8 bytes from address on, in the map's byte order: at once where all
// of them lie in RDRAM or the SP memories, byte by byte in ascending order (a refused byte reading
// as 0, a refused store skipping its byte) anywhere else. Inline for the loads and stores.
uint64_t phys_read_bytes_one_by_one(uint64_t address, uint32_t size);
void phys_write_bytes_one_by_one(uint64_t address, uint64_t value, uint32_t size);

inline uint64_t phys_read_big_endian(uint64_t address, uint32_t size) {
    if (const uint8_t* bytes = find_memory_span(physical_address(address), size))
        return load_big_endian(bytes, size);
    return phys_read_bytes_one_by_one(address, size);
}
inline void phys_write_big_endian(uint64_t address, uint64_t value, uint32_t size) {
    uint32_t physical = physical_address(address);
    if (uint8_t* bytes = find_memory_span(physical, size)) {
        store_big_endian(bytes, value, size);
        // The pages phys_write_byte would mark, byte by byte: the span may end in the next one.
        if (physical < rdram_size) {
            mark_touched(bytes);
            mark_touched(bytes + size - 1);
        }
        return;
    }
    phys_write_bytes_one_by_one(address, value, size);
}

// Side-effect-free access for tools (the gdb stub): the same block lookup, reporting a miss
// instead of clearing run_flag. Return 0 on success, -1 where the map has no byte (or, for a
// poke, where it refuses a store). On the console model the address is virtual: kseg0 and
// kseg1 directly, any other address through the TLB as the program would reach it now, and -1
// where it would fault; the byte is then the console bus's.
int peek_byte(uint64_t address, uint8_t* value);
int poke_byte(uint64_t address, uint8_t value);

// Storage byte for a physical address outside the cartridge domain, or nullptr when unmapped.
uint8_t* find_block_byte(uint32_t physical);
