// The signal processor's and the display processor's registers. Neither processor runs: a task
// started by clearing SP halt ends at once (halted, broke, the interrupt when it was asked for),
// and a command buffer handed to the DP is taken as done, its SYNC_FULLs raising the DP
// interrupt. The SP's DMA between RDRAM and its memories is whole.
#include "machine/console/console_state.h"
#include "machine/console/device_parts.h"
#include "machine/console/device_registers.h"

namespace {

enum sp_offset : uint32_t {
    sp_mem_addr = 0x00,
    sp_dram_addr = 0x04,
    sp_rd_len = 0x08,
    sp_wr_len = 0x0C,
    sp_status = 0x10,
    sp_semaphore = 0x1C,
};

// SP_STATUS as it reads.
constexpr uint32_t sp_halt = 1u << 0;
constexpr uint32_t sp_broke = 1u << 1;
constexpr uint32_t sp_single_step = 1u << 5;
constexpr uint32_t sp_interrupt_on_break = 1u << 6;
constexpr unsigned sp_first_signal = 7;

// A DMA names a row length, a row count and a skip between rows in RDRAM; the SP address holds
// an offset in 8-byte units and, in bit 12, IMEM rather than DMEM.
constexpr uint32_t sp_memory_address_mask = 0x1FF8u;
constexpr uint32_t sp_dram_address_mask = 0x00FFFFF8u;
constexpr uint32_t sp_imem_bit = 0x1000u;
constexpr uint32_t sp_memory_size = 0x1000u;

enum dp_offset : uint32_t { dp_start = 0x00, dp_end = 0x04, dp_current = 0x08, dp_status = 0x0C };

// DPC_STATUS as it reads: the source (DMEM over the XBUS), freeze and flush are kept; the
// command buffer is always ready for more.
constexpr uint32_t dp_xbus = 1u << 0;
constexpr uint32_t dp_freeze = 1u << 1;
constexpr uint32_t dp_flush = 1u << 2;
constexpr uint32_t dp_buffer_ready = 1u << 7;
constexpr uint32_t dp_address_mask = 0x00FFFFF8u;
constexpr uint8_t dp_sync_full = 0x29;

uint8_t* sp_storage() {
    return memory.sp_regs;
}
uint8_t* sp_pc_storage() {
    return machine.devices.sp_pc_regs;
}
uint8_t* dp_storage() {
    return memory.dp_cmd_regs;
}

uint32_t sp_value(uint32_t offset) {
    return load_register(memory.sp_regs, offset);
}

uint32_t dp_value(uint32_t offset) {
    return load_register(memory.dp_cmd_regs, offset);
}

uint8_t* sp_memory_byte(uint32_t address) {
    uint8_t* memory_base = (address & sp_imem_bit) ? memory.sp_imem : memory.sp_dmem;
    return memory_base + (address & (sp_memory_size - 1));
}

// Row by row; the SP address wraps inside its memory, the RDRAM address runs on by the skip.
// Both end past the last byte moved.
void sp_dma(uint32_t value, bool to_rdram) {
    uint32_t row_length = ((value & 0xFFFu) | 7u) + 1;
    uint32_t rows = ((value >> 12) & 0xFFu) + 1;
    uint32_t skip = (value >> 20) & 0xFFFu;
    uint32_t sp_address = sp_value(sp_mem_addr);
    uint32_t dram = sp_value(sp_dram_addr);
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t k = 0; k < row_length; ++k) {
            uint32_t here = (sp_address & sp_imem_bit) | ((sp_address + k) & (sp_memory_size - 1));
            if (to_rdram)
                write_rdram_for_dma(dram + k, *sp_memory_byte(here));
            else
                *sp_memory_byte(here) = read_rdram_for_dma(dram + k);
        }
        sp_address = (sp_address & sp_imem_bit) | ((sp_address + row_length) & (sp_memory_size - 1));
        dram += row_length + skip;
    }
    store_register(memory.sp_regs, sp_mem_addr, sp_address & sp_memory_address_mask);
    store_register(memory.sp_regs, sp_dram_addr, dram & sp_dram_address_mask);
}

void write_rd_len(uint32_t value) {
    store_register(memory.sp_regs, sp_rd_len, value);
    sp_dma(value, false);
}

void write_wr_len(uint32_t value) {
    store_register(memory.sp_regs, sp_wr_len, value);
    sp_dma(value, true);
}

void write_sp_status(uint32_t value) {
    uint32_t status = sp_value(sp_status);
    bool was_halted = status & sp_halt;
    status = apply_set_clear(status, value, 0, 1, sp_halt);
    if (value & (1u << 2)) status &= ~sp_broke;
    if ((value >> 3) & 1u) clear_mi_interrupt(mi_sp);
    if ((value >> 4) & 1u) raise_mi_interrupt(mi_sp);
    status = apply_set_clear(status, value, 5, 6, sp_single_step);
    status = apply_set_clear(status, value, 7, 8, sp_interrupt_on_break);
    for (unsigned signal = 0; signal < 8; ++signal)
        status =
            apply_set_clear(status, value, 9 + 2 * signal, 10 + 2 * signal, 1u << (sp_first_signal + signal));
    if (was_halted && !(status & sp_halt)) {
        // The task ends before it begins: BREAK at once.
        record_machine_note(note_signal_processor_started, console_cpu.fetch.address);
        status |= sp_halt | sp_broke;
        if (status & sp_interrupt_on_break) raise_mi_interrupt(mi_sp);
    }
    store_register(memory.sp_regs, sp_status, status);
}

// A read takes the semaphore: it returns what it was and leaves it set; a write frees it.
uint32_t read_semaphore() {
    uint32_t value = sp_value(sp_semaphore);
    store_register(memory.sp_regs, sp_semaphore, 1);
    return value;
}

void write_semaphore(uint32_t) {
    store_register(memory.sp_regs, sp_semaphore, 0);
}

constexpr device_register sp_registers[] = {
    {sp_mem_addr, "SP_MEM_ADDR", sp_memory_address_mask, nullptr, nullptr},
    {sp_dram_addr, "SP_DRAM_ADDR", sp_dram_address_mask, nullptr, nullptr},
    {sp_rd_len, "SP_RD_LEN", 0, nullptr, write_rd_len},
    {sp_wr_len, "SP_WR_LEN", 0, nullptr, write_wr_len},
    {sp_status, "SP_STATUS", 0, nullptr, write_sp_status},
    {0x14, "SP_DMA_FULL", 0, nullptr, nullptr},
    {0x18, "SP_DMA_BUSY", 0, nullptr, nullptr},
    {sp_semaphore, "SP_SEMAPHORE", 0, read_semaphore, write_semaphore},
};
static_assert(registers_are_dense(sp_registers));

constexpr device_register sp_pc_registers[] = {
    {0x00, "SP_PC", 0x00000FFCu, nullptr, nullptr},
    {0x04, "SP_IBIST", 0x00000007u, nullptr, nullptr},
};
static_assert(registers_are_dense(sp_pc_registers));

// The 8-byte command words from START to END, for the SYNC_FULLs among them. A command's
// length follows from its number: the triangles carry their shade, texture and depth
// coefficients, a texture rectangle two words.
uint32_t dp_command_words(uint8_t command) {
    if (command >= 0x08 && command <= 0x0F)
        return 4 + ((command & 4u) ? 8 : 0) + ((command & 2u) ? 8 : 0) + ((command & 1u) ? 2 : 0);
    if (command == 0x24 || command == 0x25) return 2;
    return 1;
}

// Whether a SYNC_FULL starts a command in the words from start to end (END may lie up to 16 MB
// past START). The scan stops at the first one, where RDRAM laid out flat ends (nothing but zero
// words lies beyond), and in DMEM, whose addresses wrap every 4 KB, once a command starts where
// one started before (from there on the same commands repeat).
bool dp_buffer_syncs(uint32_t start, uint32_t end) {
    const bool xbus = (dp_value(dp_status) & dp_xbus) != 0;
    const bool flat = !machine.devices.rdram_modules_touched;
    const uint32_t rdram_end = installed_rdram_bytes();
    uint64_t started[sp_memory_size / 8 / 64] = {};
    for (uint32_t at = start; at < end;) {
        uint8_t byte;
        if (xbus) {
            uint32_t slot = (at & (sp_memory_size - 1)) >> 3;
            if (started[slot / 64] >> (slot % 64) & 1u) return false;
            started[slot / 64] |= uint64_t{1} << (slot % 64);
            byte = memory.sp_dmem[at & (sp_memory_size - 1)];
        } else if (flat) {
            if (at >= rdram_end) return false;
            byte = memory.rdram[at];
        } else {
            byte = read_rdram_for_dma(at);
        }
        uint8_t command = byte & 0x3Fu;
        if (command == dp_sync_full) return true;
        at += 8 * dp_command_words(command);
    }
    return false;
}

void write_dp_start(uint32_t value) {
    store_register(memory.dp_cmd_regs, dp_start, value & dp_address_mask);
    store_register(memory.dp_cmd_regs, dp_current, value & dp_address_mask);
}

// END hands the commands from CURRENT over; they are done at once.
void write_dp_end(uint32_t value) {
    uint32_t end = value & dp_address_mask;
    store_register(memory.dp_cmd_regs, dp_end, end);
    record_machine_note(note_display_processor_started, console_cpu.fetch.address);
    if (dp_buffer_syncs(dp_value(dp_current), end)) raise_mi_interrupt(mi_dp);
    store_register(memory.dp_cmd_regs, dp_current, end);
}

void write_dp_status(uint32_t value) {
    uint32_t status = dp_value(dp_status);
    status = apply_set_clear(status, value, 0, 1, dp_xbus);
    status = apply_set_clear(status, value, 2, 3, dp_freeze);
    status = apply_set_clear(status, value, 4, 5, dp_flush);
    store_register(memory.dp_cmd_regs, dp_status, status | dp_buffer_ready);
}

constexpr device_register dp_registers[] = {
    {dp_start, "DPC_START", 0, nullptr, write_dp_start},
    {dp_end, "DPC_END", 0, nullptr, write_dp_end},
    {dp_current, "DPC_CURRENT", 0, nullptr, nullptr},
    {dp_status, "DPC_STATUS", 0, nullptr, write_dp_status},
    {0x10, "DPC_CLOCK", 0, nullptr, nullptr},
    {0x14, "DPC_BUFBUSY", 0, nullptr, nullptr},
    {0x18, "DPC_PIPEBUSY", 0, nullptr, nullptr},
    {0x1C, "DPC_TMEM", 0, nullptr, nullptr},
};
static_assert(registers_are_dense(dp_registers));

} // namespace

const device_block sp_block = {0x04040000u, sp_registers, 8, sp_storage};
const device_block sp_pc_block = {0x04080000u, sp_pc_registers, 2, sp_pc_storage};
const device_block dp_block = {0x04100000u, dp_registers, 8, dp_storage};

// The SP halted, its PC at 0; the DP idle and ready.
void power_on_sp_dp() {
    for (uint32_t offset = 0; offset < sizeof memory.sp_regs; offset += 4)
        store_register(memory.sp_regs, offset, 0);
    store_register(memory.sp_regs, sp_status, sp_halt);
    for (uint8_t& byte : machine.devices.sp_pc_regs)
        byte = 0;
    for (uint32_t offset = 0; offset < sizeof memory.dp_cmd_regs; offset += 4)
        store_register(memory.dp_cmd_regs, offset, 0);
    store_register(memory.dp_cmd_regs, dp_status, dp_buffer_ready);
}
