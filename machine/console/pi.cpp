// The peripheral interface: DMA between the cartridge bus and RDRAM, its status and interrupt,
// and the two domains' timing registers (kept, not timed).
#include <cstring>

#include "machine/cartridge.h"
#include "machine/console/device_parts.h"
#include "machine/console/device_registers.h"
#include "machine/memory_map.h"

namespace {

enum pi_offset : uint32_t {
    pi_dram_addr = 0x00,
    pi_cart_addr = 0x04,
    pi_rd_len = 0x08,
    pi_wr_len = 0x0C,
    pi_status = 0x10,
    pi_dom1_lat = 0x14,
    pi_dom1_pwd = 0x18,
    pi_dom1_pgs = 0x1C,
    pi_dom1_rls = 0x20,
};

// The RDRAM address is 24 bits and the cartridge's 32, both of even bytes; a length is 24 bits
// and moves one byte more than it says.
constexpr uint32_t dram_address_mask = 0x00FFFFFEu;
constexpr uint32_t cart_address_mask = 0xFFFFFFFEu;
constexpr uint32_t length_mask = 0x00FFFFFFu;

constexpr uint32_t status_interrupt = 1u << 3;
constexpr uint32_t status_reset = 1u << 0;
constexpr uint32_t status_clear_interrupt = 1u << 1;

uint8_t* pi_storage() {
    return memory.pi_regs;
}

uint32_t pi_value(uint32_t offset) {
    return load_register(memory.pi_regs, offset);
}

// Bytes past the installed RDRAM are dropped, so no more than that many are moved.
uint32_t bytes_to_move(uint32_t dram, uint32_t length) {
    uint32_t end = installed_rdram_bytes();
    uint32_t room = dram < end ? end - dram : 0;
    return length < room ? length : room;
}

// While RDRAM is laid out flat, a DMA from the cartridge bus writes it directly: the image's
// bytes in one copy, then the open bus, which is all there is past them (the bus address only
// climbs, or wraps below the cartridge). Returns how many bytes it moved; the rest go byte by byte.
uint32_t move_into_flat_rdram(uint32_t dram, uint32_t cart, uint32_t length) {
    uint32_t flat_end = machine.devices.rdram_flat_end;
    if (cart < cartridge_base || dram >= flat_end) return 0;
    uint32_t room = flat_end - dram < length ? flat_end - dram : length;
    uint32_t readable = 0;
    const uint8_t* source =
        cart <= cartridge_end ? cartridge_bytes_from(cart - cartridge_base, room, &readable) : nullptr;
    uint8_t* target = memory.rdram + dram;
    if (source) std::memcpy(target, source, readable);
    for (uint32_t k = readable; k < room; ++k)
        target[k] = open_bus_byte(cart + k);
    for (uint32_t page = dram & ~uint32_t{touched_page_size - 1}; page < dram + room;
         page += touched_page_size)
        mark_touched(memory.rdram + page);
    return room;
}

// Both addresses end past the last byte, as the PI leaves them; the interrupt at once.
void finish_dma(uint32_t dram, uint32_t cart, uint32_t length) {
    store_register(memory.pi_regs, pi_dram_addr, (dram + length) & dram_address_mask);
    store_register(memory.pi_regs, pi_cart_addr, (cart + length) & cart_address_mask);
    store_register(memory.pi_regs, pi_status, pi_value(pi_status) | status_interrupt);
    raise_mi_interrupt(mi_pi);
}

// Cartridge to RDRAM.
void write_wr_len(uint32_t value) {
    store_register(memory.pi_regs, pi_wr_len, value & length_mask);
    uint32_t dram = pi_value(pi_dram_addr), cart = pi_value(pi_cart_addr);
    uint32_t length = (value & length_mask) + 1;
    uint32_t moved = bytes_to_move(dram, length);
    uint32_t k = move_into_flat_rdram(dram, cart, moved);
    for (; k < moved; ++k)
        write_rdram_for_dma(dram + k, read_cartridge_bus_byte(cart + k));
    finish_dma(dram, cart, length);
}

// RDRAM to the cartridge: nothing on the bus takes a write (the image is ROM), but the
// transfer runs its course.
void write_rd_len(uint32_t value) {
    store_register(memory.pi_regs, pi_rd_len, value & length_mask);
    finish_dma(pi_value(pi_dram_addr), pi_value(pi_cart_addr), (value & length_mask) + 1);
}

// Bit 1 acknowledges the interrupt; bit 0 resets the controller, which has nothing under way.
void write_status(uint32_t value) {
    if (value & (status_clear_interrupt | status_reset)) {
        store_register(memory.pi_regs, pi_status, pi_value(pi_status) & ~status_interrupt);
        if (value & status_clear_interrupt) clear_mi_interrupt(mi_pi);
    }
}

constexpr device_register pi_registers[] = {
    {pi_dram_addr, "PI_DRAM_ADDR", dram_address_mask, nullptr, nullptr},
    {pi_cart_addr, "PI_CART_ADDR", cart_address_mask, nullptr, nullptr},
    {pi_rd_len, "PI_RD_LEN", 0, nullptr, write_rd_len},
    {pi_wr_len, "PI_WR_LEN", 0, nullptr, write_wr_len},
    {pi_status, "PI_STATUS", 0, nullptr, write_status},
    {pi_dom1_lat, "PI_BSD_DOM1_LAT", 0xFFu, nullptr, nullptr},
    {pi_dom1_pwd, "PI_BSD_DOM1_PWD", 0xFFu, nullptr, nullptr},
    {pi_dom1_pgs, "PI_BSD_DOM1_PGS", 0x0Fu, nullptr, nullptr},
    {pi_dom1_rls, "PI_BSD_DOM1_RLS", 0x03u, nullptr, nullptr},
    {0x24, "PI_BSD_DOM2_LAT", 0xFFu, nullptr, nullptr},
    {0x28, "PI_BSD_DOM2_PWD", 0xFFu, nullptr, nullptr},
    {0x2C, "PI_BSD_DOM2_PGS", 0x0Fu, nullptr, nullptr},
    {0x30, "PI_BSD_DOM2_RLS", 0x03u, nullptr, nullptr},
};
static_assert(registers_are_dense(pi_registers));
static_assert(sizeof pi_registers / sizeof pi_registers[0] * 4 == sizeof memory.pi_regs);

} // namespace

const device_block pi_block = {0x04600000u, pi_registers, 13, pi_storage};

// With nothing driving the bus, a read returns the low half of the word's address in both
// halves.
uint8_t open_bus_byte(uint32_t address) {
    return (address & 1u) ? static_cast<uint8_t>(address & 0xFCu) : static_cast<uint8_t>(address >> 8);
}

uint8_t read_cartridge_bus_byte(uint32_t address) {
    uint8_t value = 0;
    if (address - cartridge_base <= cartridge_end - cartridge_base &&
        read_cartridge_byte(address - cartridge_base, &value) == 0)
        return value;
    return open_bus_byte(address);
}

// The PIF sets domain 1's timing from the image's first word (latency in its low byte, then
// the pulse width, then the page size and release in the two nibbles above).
void power_on_pi() {
    for (uint32_t offset = 0; offset < sizeof memory.pi_regs; offset += 4)
        store_register(memory.pi_regs, offset, 0);
    uint8_t header[4] = {};
    for (uint32_t k = 0; k < 4; ++k)
        read_cartridge_byte(k, &header[k]);
    store_register(memory.pi_regs, pi_dom1_lat, header[3]);
    store_register(memory.pi_regs, pi_dom1_pwd, header[2]);
    store_register(memory.pi_regs, pi_dom1_pgs, header[1] & 0x0Fu);
    store_register(memory.pi_regs, pi_dom1_rls, (header[1] >> 4) & 0x03u);
}
