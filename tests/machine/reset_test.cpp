#include <gtest/gtest.h>

#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "support/rom_fixture.h"

namespace {

uint32_t read_word(uint32_t address) {
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4; ++i)
        word = (word << 8) | phys_read_byte(address + i);
    return word;
}

TEST(ResetTest, SetsThePowerOnValuesAndNothingElse) {
    reset_machine_for_test();
    run_flag = 1;
    reset_cpu();

    for (unsigned i = 0; i < 32; ++i) {
        uint64_t expected = i == 20 ? 1 : i == 21 ? 0x3F : i == 29 ? 0xA4001FFCull : 0;
        EXPECT_EQ(cpu_state.gpr[i], expected) << "gpr " << i;
    }
    for (unsigned i = 0; i < 32; ++i) {
        uint64_t expected = i == 1 ? 31 : i == 12 ? 0x34000000ull : i == 16 ? 0x0006E463ull : 0;
        EXPECT_EQ(cpu_state.cop0[i], expected) << "cop0 " << i;
        EXPECT_EQ(cpu_state.fpr[i], 0u);
    }
    EXPECT_EQ(cpu_state.hi, 0u);
    EXPECT_EQ(cpu_state.lo, 0u);
    EXPECT_NE(cpu_state.gpr[29], sign_extend_32(0xA4001FFC)); // the high half of sp stays 0
    EXPECT_EQ(cpu_state.pc, 0xA4000040u);
    EXPECT_EQ(cpu_state.delay_slot_pc, 0u);
    EXPECT_EQ(cpu_state.delay_slot_pending, 0);
    EXPECT_EQ(code_view_addr, 0xA4000040u);
    EXPECT_EQ(code_view_min, 0xA4000040u);

    EXPECT_EQ(read_word(0x04300004), 0x01010101u);
    EXPECT_EQ(read_word(0x04300000), 0u);
    EXPECT_EQ(run_flag, 1);
    reset_machine_for_test();
}

} // namespace
