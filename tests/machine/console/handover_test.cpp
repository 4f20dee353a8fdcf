// The PIF's hand-over: the CIC family recognised from the boot code's checksum, the registers and
// the PIF RAM it leaves, and the note for a boot code nobody knows.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "devices_fixture.h"
#include "machine/model.h"
#include "shell/rom_image.h"
#include "support/rom_fixture.h"

namespace {

std::array<uint32_t, 256> crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// An image of our own whose boot code (zeros but for its last word) has the checksum asked
// for: the last four bytes are solved for it, stepping the CRC back from its final value.
rom_image_fixture image_with_boot_checksum(uint32_t checksum) {
    const std::array<uint32_t, 256> table = crc_table();
    std::array<uint8_t, 256> index_of_top{};
    for (uint32_t n = 0; n < 256; ++n)
        index_of_top[table[n] >> 24] = static_cast<uint8_t>(n);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t k = 0x40; k < 0xFFC; ++k)
        crc = table[crc & 0xFF] ^ (crc >> 8);
    uint32_t t = ~checksum;
    for (int k = 0; k < 4; ++k) {
        uint8_t index = index_of_top[t >> 24];
        t = ((t ^ table[index]) << 8) | index;
    }
    uint32_t tail = t ^ crc;
    rom_image_fixture image = rom_image_fixture::with_header(0x80000400, 0x2000);
    for (uint32_t k = 0; k < 4; ++k)
        image.bytes[0xFFC + k] = static_cast<uint8_t>(tail >> (8 * k));
    return image;
}

void power_on_with(const rom_image_fixture& image) {
    reset_machine_for_test();
    temp_file file(image, false);
    ASSERT_EQ(open_rom_image(file.path().c_str()), nullptr);
    power_on_machine(model_console, nullptr);
}

struct family_case {
    uint32_t checksum;
    const char* name;
    uint8_t seed;
};

TEST(handover, each_family_is_recognised_and_handed_its_seed) {
    const family_case cases[] = {
        {0x6170A4A1, "6101", 0x3F},      {0x90BB6CB5, "6102/7101", 0x3F}, {0x0B050EE0, "6103/7103", 0x78},
        {0x98BC2C86, "6105/7105", 0x91}, {0xACC8580A, "6106/7106", 0x85},
    };
    for (const family_case& c : cases) {
        power_on_with(image_with_boot_checksum(c.checksum));
        EXPECT_EQ(boot_code_checksum(), c.checksum);
        const boot_code_family* family = find_boot_code_family(c.checksum);
        ASSERT_NE(family, nullptr) << c.name;
        EXPECT_STREQ(family->name, c.name);
        EXPECT_EQ(cpu_state.gpr[22], c.seed) << c.name << ": s6";
        EXPECT_EQ(machine.devices.pif_ram[0x26], c.seed) << c.name;
        EXPECT_EQ(machine.devices.pif_ram[0x27], c.seed) << c.name;
        EXPECT_TRUE(take_all_notes().empty()) << c.name;
    }
    reset_machine_for_test();
}

TEST(handover, the_registers_are_left_as_the_pif_leaves_them_for_a_cold_ntsc_start) {
    power_on_with(image_with_boot_checksum(0x90BB6CB5));
    EXPECT_EQ(cpu_state.pc, 0xA4000040u);
    EXPECT_EQ(cpu_state.gpr[19], 0u) << "s3: a cartridge";
    EXPECT_EQ(cpu_state.gpr[20], 1u) << "s4: NTSC";
    EXPECT_EQ(cpu_state.gpr[21], 0u) << "s5: a cold start";
    EXPECT_EQ(cpu_state.gpr[23], 0u) << "s7";
    EXPECT_EQ(cpu_state.gpr[29], 0xFFFFFFFFA4001FF0ull) << "sp";
    EXPECT_EQ(cpu_state.cop0[cop0_reg::status], 0x241000E0u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::config], 0x7006E463u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::prid], 0x00000B22u);
    EXPECT_EQ(cpu_state.cop0[cop0_reg::random], 31u);
    EXPECT_EQ(read_word(rcp::sp_status), 1u) << "the SP halted";
    EXPECT_EQ(read_word(rcp::ri_select), 0u);
    EXPECT_EQ(memory.sp_dmem[0], 0x80) << "the header and boot code in DMEM";
    reset_machine_for_test();
}

TEST(handover, an_unknown_boot_code_runs_with_the_6102_values_after_one_note) {
    rom_image_fixture image = rom_image_fixture::with_header(0x80000400, 0x2000);
    image.bytes[0x40] = 0x01;
    power_on_with(image);
    uint32_t checksum = boot_code_checksum();
    EXPECT_EQ(find_boot_code_family(checksum), nullptr);
    EXPECT_EQ(cpu_state.gpr[22], 0x3Fu);
    std::vector<machine_note> notes = take_all_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, note_unknown_boot_code);
    EXPECT_EQ(notes[0].value, checksum);
    char text[96];
    format_machine_note(notes[0], text, sizeof text);
    char expected[96];
    std::snprintf(expected, sizeof expected, "unknown boot code (checksum %08X): using the 6102 hand-over",
                  checksum);
    EXPECT_STREQ(text, expected);
    reset_machine_for_test();
}

TEST(handover, the_boot_model_is_left_as_it_was) {
    power_on_with(rom_image_fixture::with_header(0x80000400, 0x2000));
    reset_machine_for_test();
    rom_image_fixture image = rom_image_fixture::with_header(0x80000400, 0x2000);
    temp_file file(image, false);
    ASSERT_EQ(open_rom_image(file.path().c_str()), nullptr);
    power_on_machine(model_boot, nullptr);
    EXPECT_EQ(cpu_state.gpr[22], 0u);
    EXPECT_TRUE(take_all_notes().empty());
    reset_machine_for_test();
}

} // namespace
