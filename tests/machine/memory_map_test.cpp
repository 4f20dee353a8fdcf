#include "machine/memory_map.h"

#include <gtest/gtest.h>

#include "shell/rom_image.h"
#include "support/rom_fixture.h"

namespace {

class MemoryMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_machine_for_test();
        run_flag = 1;
    }
    void TearDown() override { reset_machine_for_test(); }
};

struct block_case {
    const char* name;
    uint32_t first;
    uint32_t size;
    bool next_is_mapped; // the byte after the block starts another block
};

// Every block of the console's map with its exact size.
constexpr block_case blocks[] = {
    {"rdram", 0x00000000, 4194304, false},  {"rdram_regs", 0x03F00000, 40, false},
    {"sp_dmem", 0x04000000, 4096, true},    {"sp_imem", 0x04001000, 4096, false},
    {"sp_regs", 0x04040000, 32, false},     {"sp_pc_window", 0x04080000, 8, false},
    {"dp_cmd_regs", 0x04100000, 32, false}, {"dp_span_regs", 0x04200000, 16, false},
    {"mi_regs", 0x04300000, 56, false},     {"vi_regs", 0x04400000, 56, false},
    {"ai_regs", 0x04500000, 24, false},     {"pi_regs", 0x04600000, 52, false},
    {"ri_regs", 0x04700000, 32, false},     {"si_regs", 0x04800000, 28, false},
};

TEST_F(MemoryMapTest, EveryBlockIsMappedExactlyToItsLastByte) {
    for (const block_case& block : blocks) {
        SCOPED_TRACE(block.name);
        uint32_t last = block.first + block.size - 1;
        run_flag = 1;
        phys_write_byte(block.first, 0x11);
        phys_write_byte(last, 0x22);
        EXPECT_EQ(phys_read_byte(block.first), block.size == 1 ? 0x22 : 0x11);
        EXPECT_EQ(phys_read_byte(last), 0x22);
        EXPECT_EQ(run_flag, 1);

        run_flag = 1;
        phys_read_byte(last + 1);
        EXPECT_EQ(run_flag, block.next_is_mapped ? 1 : 0);

        run_flag = 1;
        if (block.first > 0) {
            phys_read_byte(block.first - 1);
            bool previous_mapped = block.first == 0x04001000; // sp_dmem's last byte
            EXPECT_EQ(run_flag, previous_mapped ? 1 : 0);
        }
    }
}

TEST_F(MemoryMapTest, UnmappedAccessesClearRunFlagAndReadZero) {
    const uint32_t unmapped[] = {0x00400000, 0x03F00028, 0x04002000, 0x04040020, 0x04080008, 0x04300038,
                                 0x0480001C, 0x05000000, 0x1FC00000, 0x1FFFFFFF, 0xBFC00000};
    for (uint32_t address : unmapped) {
        SCOPED_TRACE(address);
        run_flag = 1;
        EXPECT_EQ(phys_read_byte(address), 0);
        EXPECT_EQ(run_flag, 0);
        run_flag = 1;
        phys_write_byte(address, 0x77);
        EXPECT_EQ(run_flag, 0);
        uint8_t value;
        EXPECT_EQ(peek_byte(address, &value), -1);
    }
}

TEST_F(MemoryMapTest, FirstRefusedAddressIsRecorded) {
    phys_read_byte(0xA4002000);
    phys_read_byte(0xA4002001);
    EXPECT_EQ(first_refused_access.recorded, 1);
    EXPECT_EQ(first_refused_access.address, 0xA4002000u);
}

TEST_F(MemoryMapTest, WindowsAndHighHalfReachTheSameByte) {
    memory.sp_dmem[0x40] = 0xAB;
    const uint64_t aliases[] = {
        0x04000040, 0x84000040, 0xA4000040, 0x24000040, 0xFFFFFFFFA4000040ull, 0x12345678A4000040ull};
    for (uint64_t address : aliases)
        EXPECT_EQ(phys_read_byte(address), 0xAB) << std::hex << address;
    phys_write_byte(0x80001000, 0x5C);
    EXPECT_EQ(phys_read_byte(0x00001000), 0x5C);
    EXPECT_EQ(phys_read_byte(0xA0001000), 0x5C);
    EXPECT_EQ(run_flag, 1);
}

TEST_F(MemoryMapTest, SpProgramCounterWindowAliasesSpRegisters) {
    phys_write_byte(0xA4080003, 0x5A);
    EXPECT_EQ(phys_read_byte(0xA4040003), 0x5A);
    phys_write_byte(0xA4040006, 0xA5);
    EXPECT_EQ(phys_read_byte(0xA4080006), 0xA5);
    EXPECT_EQ(memory.sp_regs[3], 0x5A);
}

class CartridgeTest : public MemoryMapTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CartridgeTest, ReadsInConsoleOrderAndRefusesWrites) {
    auto image =
        rom_image_fixture::with_header(0x80000400, 4096).put_words(0x1000 - 8, {0xDEADBEEF, 0x01234567});
    temp_file file(image, GetParam());
    ASSERT_EQ(open_rom_image(file.path().c_str()), nullptr);

    EXPECT_EQ(phys_read_byte(0xB0000000), 0x80);
    EXPECT_EQ(phys_read_byte(0xB0000001), 0x37);
    EXPECT_EQ(phys_read_byte(0x10000002), 0x12);
    EXPECT_EQ(phys_read_byte(0x90000003), 0x40);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(phys_read_byte(0xB0000008), 0x80);
    const uint8_t tail[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(phys_read_byte(0xB0000FF8 + i), tail[i]);
    EXPECT_EQ(run_flag, 1);

    // Past the end of the image the domain is still mapped: 0, and the run goes on.
    EXPECT_EQ(phys_read_byte(0xB0001000), 0);
    EXPECT_EQ(phys_read_byte(0xBFBFFFFF), 0);
    EXPECT_EQ(run_flag, 1);

    phys_write_byte(0xB0000000, 0);
    EXPECT_EQ(run_flag, 0);
    EXPECT_EQ(phys_read_byte(0xB0000000), 0x80);
    EXPECT_EQ(poke_byte(0xB0000000, 1), -1);
    uint8_t value = 0;
    EXPECT_EQ(peek_byte(0xB0000001, &value), 0);
    EXPECT_EQ(value, 0x37);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CartridgeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "byteswapped" : "big_endian"; });

TEST_F(MemoryMapTest, CartridgeWithoutImageReadsZero) {
    EXPECT_EQ(phys_read_byte(0xB0000000), 0);
    EXPECT_EQ(run_flag, 1);
}

} // namespace
