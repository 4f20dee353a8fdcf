// The reset that clears only the RDRAM pages stored into: after a store by any path (the CPU of
// either model, a DMA engine, a tool's poke), at a page's last byte or across its edge, it must
// leave the machine byte for byte as the whole reset does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "console/devices_fixture.h"
#include "machine/cartridge.h"
#include "machine/console/console_cpu.h"
#include "machine/instruction_case.h"
#include "machine/machine_state.h"
#include "machine/memory_map.h"
#include "machine/pass.h"
#include "support/rom_fixture.h"

namespace {

constexpr uint32_t dmem_pc = 0xA4000040u; // code in sp_dmem: cleared whole by every reset
constexpr unsigned t0 = 8, t1 = 9;
constexpr uint64_t kseg0 = 0xFFFFFFFF80000000ull;

// Words at dmem_pc, run one pass each on the model chosen, t0 the base and t1 the value.
void run_words(machine_model_id model, uint64_t base, uint64_t value, std::initializer_list<uint32_t> words) {
    machine.model = model;
    uint32_t offset = dmem_pc & 0xFFF;
    for (uint32_t word : words) {
        for (unsigned k = 0; k < 4; ++k)
            memory.sp_dmem[offset + k] = static_cast<uint8_t>(word >> (24 - 8 * k));
        offset += 4;
    }
    cpu_state.pc = dmem_pc;
    cpu_state.gpr[t0] = base;
    cpu_state.gpr[t1] = value;
    run_flag = 1;
    for (size_t n = 0; n < words.size(); ++n)
        run_pass(check_none);
}

// The same words through the console's fast run, whose stores into plain memory skip the bus.
void run_words_fast(uint64_t base, uint64_t value, std::initializer_list<uint32_t> words) {
    run_words(model_console, base, value, {});
    uint32_t offset = dmem_pc & 0xFFF;
    for (uint32_t word : words) {
        for (unsigned k = 0; k < 4; ++k)
            memory.sp_dmem[offset + k] = static_cast<uint8_t>(word >> (24 - 8 * k));
        offset += 4;
    }
    console_outcome last{};
    console_run(words.size(), 0, &last);
}

uint32_t store(unsigned op, uint16_t offset = 0) {
    return encode_immediate(op, t0, t1, offset);
}

// A powered console that runs its CPU, with a cartridge whose byte n is n * 3 + 1.
void console_with_cartridge(unsigned rdram_megabytes = 4) {
    static std::vector<uint8_t> image = [] {
        rom_image_fixture fixture = rom_image_fixture::with_header(0x80000400u, 0x4000);
        for (size_t n = 0x1000; n < fixture.bytes.size(); ++n)
            fixture.bytes[n] = static_cast<uint8_t>(n * 3 + 1);
        return fixture.file_bytes(false);
    }();
    powered_console(rdram_megabytes);
    insert_cartridge(image.data(), image.size(), 0);
    machine.model = model_console;
}

struct touched_case {
    const char* label;
    void (*stores)();
    size_t left_nonzero; // an offset into memory_blocks the stores leave nonzero
};

constexpr size_t sp_imem_offset = offsetof(memory_blocks, sp_imem);

// clang-format off
const touched_case cases[] = {
    {"boot_cpu_word_across_a_page_edge",
     [] { run_words(model_boot, 0x80000FFE, 0x11223344, {store(opcode::sw)}); }, 0x1001},
    {"boot_cpu_word_at_the_end_of_rdram",
     [] { run_words(model_boot, 0x803FFFFC, 0x11223344, {store(opcode::sw)}); }, 0x3FFFFF},
    {"boot_cpu_word_into_sp_imem",
     [] { run_words(model_boot, 0xA4001000, 0x11223344, {store(opcode::sw)}); }, sp_imem_offset + 3},
    {"boot_tool_poke",
     [] { machine.model = model_boot; poke_byte(0x80123456, 0x5A); }, 0x123456},
    {"console_cpu_doubleword",
     [] { console_with_cartridge(); run_words(model_console, kseg0 | 0x8008, 0x0102030405060708, {store(opcode::sd)}); },
     0x800F},
    {"console_cpu_word_last_in_a_page",
     [] { console_with_cartridge(); run_words(model_console, kseg0 | 0x2FFC, 0x11223344, {store(opcode::sw)}); },
     0x2FFF},
    {"console_cpu_byte_last_in_a_page",
     [] { console_with_cartridge(); run_words(model_console, kseg0 | 0x4FFF, 0x99, {store(opcode::sb)}); }, 0x4FFF},
    {"console_cpu_word_past_4_mb_with_the_pak",
     [] { console_with_cartridge(8); run_words(model_console, kseg0 | 0x7FF000, 0x11223344, {store(opcode::sw)}); },
     0x7FF003},
    // Every module given ID 0: the bus can no longer serve RDRAM flat, and finds each byte's module.
    {"console_cpu_word_with_the_modules_moved",
     [] { console_with_cartridge(); write_word(0x03F80004, 0);
          run_words(model_console, kseg0 | 0x1230, 0x11223344, {store(opcode::sw)}); }, 0x1233},
    {"console_fast_run_word_last_in_a_page_and_a_byte_after",
     [] { console_with_cartridge(); run_words_fast(kseg0 | 0xCFFC, 0x11223344, {store(opcode::sw, 0), store(opcode::sb, 4)}); },
     0xCFFF},
    {"console_bus_word_across_a_page_edge",
     [] { console_with_cartridge(); console_bus_write(0xAFFE, 0x11223344, 4); }, 0xB001},
    {"console_tool_poke",
     [] { console_with_cartridge(); poke_byte(0x80345678, 0x5A); }, 0x345678},
    {"console_pi_dma_across_a_page_edge",
     [] { console_with_cartridge(); write_word(rcp::pi_dram_addr, 0x5FF8); write_word(rcp::pi_cart_addr, 0x10001000);
          write_word(rcp::pi_wr_len, 0xF); }, 0x6007},
    {"console_si_dma_from_the_pif",
     [] { console_with_cartridge(); write_word(rcp::pif_ram + 0x3C, 0x12345678);
          write_word(rcp::si_dram_addr, 0x7FC0); write_word(rcp::si_pif_rd64b, rcp::pif_ram); }, 0x7FFF},
    {"console_sp_dma_both_ways",
     [] { console_with_cartridge(); write_word(0x04000100, 0xAABBCCDD); write_word(0x04000108, 0x11223344);
          write_word(rcp::sp_mem_addr, 0x0100); write_word(rcp::sp_dram_addr, 0x9FF8); write_word(rcp::sp_wr_len, 0xF);
          write_word(rcp::sp_mem_addr, 0x1000); write_word(rcp::sp_dram_addr, 0x9FF8); write_word(rcp::sp_rd_len, 0xF); },
     0xA003},
    {"console_power_on",
     [] { console_with_cartridge(); power_on_machine(model_console, nullptr); }, offsetof(memory_blocks, sp_dmem)},
};
// clang-format on

bool all_zero(const void* bytes, size_t size) {
    static const auto zero = std::make_unique<memory_blocks>();
    static_assert(sizeof(touched_pages) <= sizeof(memory_blocks));
    return std::memcmp(bytes, zero.get(), size) == 0;
}

TEST(TouchedReset, LeavesTheMachineAsTheWholeResetDoes) {
    for (const touched_case& c : cases) {
        SCOPED_TRACE(c.label);
        reset_machine_for_test();
        c.stores();
        ASSERT_NE(reinterpret_cast<const uint8_t*>(&machine_memory)[c.left_nonzero], 0)
            << "the stores missed";
        cartridge_view cartridge = machine.cartridge;

        reset_touched_machine();
        EXPECT_TRUE(all_zero(&machine_memory, sizeof machine_memory)) << "a stored byte survived";
        EXPECT_TRUE(all_zero(&machine_touched, sizeof machine_touched));
        EXPECT_EQ(machine.cartridge.bytes, cartridge.bytes);
        machine.cartridge = {};
        EXPECT_TRUE(all_zero(&machine, sizeof machine));
        machine.cartridge = cartridge;
    }
    reset_machine_for_test();
}

// It is partial: a byte written past the map is not seen, which is why only drivers that store
// through the map use it.
TEST(TouchedReset, LeavesAPageNothingStoredInto) {
    reset_machine_for_test();
    memory.rdram[0x20000] = 1;
    reset_touched_machine();
    EXPECT_EQ(memory.rdram[0x20000], 1);
    reset_machine_for_test();
    EXPECT_EQ(memory.rdram[0x20000], 0);
}

} // namespace
