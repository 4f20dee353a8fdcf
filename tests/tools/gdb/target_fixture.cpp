#include "tests/tools/gdb/target_fixture.h"

#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "support/rom_fixture.h"
#include "tools/gdb/gdb_commands.h"

void target_test::SetUp() {
    reset_machine_for_test();
    reset_cpu();
    reset_command_state();
    set_interrupt_poll(nullptr);
    run_flag = 1;
}

void target_test::TearDown() {
    reset_machine_for_test();
}

void target_test::put_words(uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8)
            ASSERT_EQ(poke_byte(address++, static_cast<uint8_t>(word >> shift)), 0);
    }
}

uint32_t target_test::word_at(uint32_t address) {
    uint32_t word = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        uint8_t byte = 0;
        EXPECT_EQ(peek_byte(address + k, &byte), 0);
        word = word << 8 | byte;
    }
    return word;
}
