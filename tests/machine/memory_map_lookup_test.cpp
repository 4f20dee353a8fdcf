// The map's lookup takes RDRAM and the SP memories before its block table. These tests hold it
// to the plain model of the map, every block's range tested in the console's order, at and
// around every block edge and in every address window: the same byte, the same refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "machine/memory_map.h"
#include "shell/rom_image.h"
#include "support/rom_fixture.h"

namespace {

struct reference_block {
    uint32_t first;
    uint32_t size;
    uint8_t* storage;
};

// The console's map, in its order, written out again independently of the code under test.
std::vector<reference_block> reference_table() {
    return {
        {0x00000000, 4194304, memory.rdram},  {0x03F00000, 40, memory.rdram_regs},
        {0x04000000, 4096, memory.sp_dmem},   {0x04001000, 4096, memory.sp_imem},
        {0x04040000, 32, memory.sp_regs},     {0x04080000, 8, memory.sp_regs},
        {0x04100000, 32, memory.dp_cmd_regs}, {0x04200000, 16, memory.dp_span_regs},
        {0x04300000, 56, memory.mi_regs},     {0x04400000, 56, memory.vi_regs},
        {0x04500000, 24, memory.ai_regs},     {0x04600000, 52, memory.pi_regs},
        {0x04700000, 32, memory.ri_regs},     {0x04800000, 28, memory.si_regs},
    };
}

uint8_t* reference_byte(uint32_t physical) {
    for (const reference_block& block : reference_table())
        if (physical >= block.first && physical <= block.first + block.size - 1)
            return block.storage + (physical - block.first);
    return nullptr;
}

bool reference_in_cartridge(uint32_t physical) {
    return physical >= 0x10000000 && physical <= 0x1FBFFFFF;
}

// Every physical address within 64 bytes of a block's first or last byte, the cartridge
// domain's edges, the ends of the physical space, and a coarse sweep over all of it.
std::vector<uint32_t> edge_addresses() {
    std::vector<uint32_t> addresses;
    auto around = [&](uint32_t centre) {
        for (int64_t delta = -64; delta <= 64; ++delta) {
            int64_t address = int64_t{centre} + delta;
            if (address >= 0 && address <= 0x1FFFFFFF) addresses.push_back(static_cast<uint32_t>(address));
        }
    };
    for (const reference_block& block : reference_table()) {
        around(block.first);
        around(block.first + block.size - 1);
    }
    around(0x10000000);
    around(0x1FBFFFFF);
    around(0x1FFFFFFF);
    for (uint32_t address = 0; address <= 0x1FFFFFFF - 4093; address += 4093)
        addresses.push_back(address);
    return addresses;
}

// The same physical byte as the program may name it: the three windows, and high bits that the
// map ignores.
constexpr uint64_t windows[] = {0x0000000000000000, 0x0000000080000000, 0x00000000A0000000,
                                0xFFFFFFFFE0000000};

// Small enough that the cartridge edges fall on both sides of the image's end.
constexpr size_t image_size = 8192;

class MemoryMapLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_machine_for_test();
        // Every storage byte distinct from its neighbours, so a byte from the wrong place shows.
        auto* bytes = reinterpret_cast<uint8_t*>(&memory);
        for (size_t n = 0; n < sizeof memory; ++n)
            bytes[n] = static_cast<uint8_t>(n * 13 + (n >> 8) * 7 + 1);
        image = rom_image_fixture::with_header(0x80000400, image_size);
        for (size_t n = 4; n < image_size; ++n)
            image.bytes[n] = static_cast<uint8_t>(n * 29 + 3);
        rom = std::make_unique<temp_file>(image, true);
        ASSERT_EQ(open_rom_image(rom->path().c_str()), nullptr);
    }
    void TearDown() override { reset_machine_for_test(); }

    // What the model says a read returns: the block's byte, the image's byte (0 past its end),
    // or 0 from an unmapped address.
    uint8_t expected_read(uint32_t physical) const {
        if (uint8_t* byte = reference_byte(physical)) return *byte;
        uint32_t offset = physical - 0x10000000;
        if (reference_in_cartridge(physical) && offset < image.bytes.size()) return image.bytes[offset];
        return 0;
    }

    rom_image_fixture image;
    std::unique_ptr<temp_file> rom;
};

TEST_F(MemoryMapLookupTest, FindsTheSameStorageByteAsTheTableOrder) {
    for (uint32_t physical : edge_addresses())
        ASSERT_EQ(find_block_byte(physical), reference_byte(physical)) << std::hex << physical;
}

TEST_F(MemoryMapLookupTest, ReadsTheSameByteAndRefusesTheSameAddresses) {
    for (uint32_t physical : edge_addresses())
        for (uint64_t window : windows) {
            uint64_t address = window | physical;
            bool mapped = reference_byte(physical) || reference_in_cartridge(physical);
            run_flag = 1;
            ASSERT_EQ(phys_read_byte(address), expected_read(physical)) << std::hex << address;
            ASSERT_EQ(run_flag, mapped ? 1 : 0) << std::hex << address;

            uint8_t peeked = 0xEE;
            ASSERT_EQ(peek_byte(address, &peeked), mapped ? 0 : -1) << std::hex << address;
            if (mapped) {
                ASSERT_EQ(peeked, expected_read(physical)) << std::hex << address;
            }
        }
}

TEST_F(MemoryMapLookupTest, WritesLandInTheSameByteOrNowhere) {
    auto before = std::make_unique<memory_blocks>(memory);
    for (uint32_t physical : edge_addresses())
        for (uint64_t window : windows) {
            uint64_t address = window | physical;
            uint8_t* byte = reference_byte(physical);
            run_flag = 1;
            if (!byte) {
                // The cartridge is read-only; everything else here is outside the map.
                phys_write_byte(address, 0x5A);
                ASSERT_EQ(run_flag, 0) << std::hex << address;
                ASSERT_EQ(poke_byte(address, 0x5A), -1) << std::hex << address;
                continue;
            }
            uint8_t old_value = *byte;
            phys_write_byte(address, 0x100u | static_cast<uint8_t>(~old_value));
            ASSERT_EQ(*byte, static_cast<uint8_t>(~old_value)) << std::hex << address;
            ASSERT_EQ(run_flag, 1) << std::hex << address;
            ASSERT_EQ(poke_byte(address, old_value), 0) << std::hex << address;
            ASSERT_EQ(*byte, old_value) << std::hex << address;
        }
    // Each mapped write was undone and no refused one stored anything, so nothing differs.
    EXPECT_EQ(std::memcmp(before.get(), &memory, sizeof memory), 0);
}

} // namespace
