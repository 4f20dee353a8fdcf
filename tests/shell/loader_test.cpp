#include "shell/rom_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/memory_map.h"
#include "support/rom_fixture.h"

namespace {

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_machine_for_test(); }
    void TearDown() override { reset_machine_for_test(); }
};

rom_image_fixture patterned_image(size_t size) {
    auto image = rom_image_fixture::with_header(0x80000400, size);
    for (size_t i = 12; i < size; ++i)
        image.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

TEST_F(LoaderTest, BothByteOrdersGiveTheSameBootCodeAndEntry) {
    auto image = patterned_image(5000);
    uint8_t from_big_endian[4096];
    for (bool byteswapped : {false, true}) {
        SCOPED_TRACE(byteswapped);
        reset_machine_for_test();
        temp_file file(image, byteswapped);
        ASSERT_EQ(open_rom_image(file.path().c_str()), nullptr);
        EXPECT_EQ(rom_byteswapped, byteswapped ? 1 : 0);
        EXPECT_EQ(rom_magic, byteswapped ? 0x3780 : 0x8037);
        EXPECT_EQ(rom_entry_pc, 0x80000400u);
        copy_boot_code(nullptr);
        EXPECT_EQ(0, std::memcmp(memory.sp_dmem, image.bytes.data(), 4096));
        if (!byteswapped) {
            std::memcpy(from_big_endian, memory.sp_dmem, 4096);
        } else {
            EXPECT_EQ(0, std::memcmp(memory.sp_dmem, from_big_endian, 4096));
        }
    }
}

TEST_F(LoaderTest, ProgressIsReportedBeforeWords1024And3072) {
    temp_file file(patterned_image(4096), false);
    ASSERT_EQ(open_rom_image(file.path().c_str()), nullptr);
    static std::vector<std::pair<int, uint8_t>> seen;
    seen.clear();
    copy_boot_code([](int percent) {
        seen.push_back({percent, memory.sp_dmem[percent == 65 ? 1024 : 3072]});
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 65);
    EXPECT_EQ(seen[1].first, 80);
    EXPECT_EQ(seen[0].second, 0); // not yet copied
    EXPECT_EQ(seen[1].second, 0);
}

TEST_F(LoaderTest, RejectsAnotherByteOrder) {
    temp_file file(std::vector<uint8_t>{0x12, 0x40, 0x80, 0x37, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_STREQ(open_rom_image(file.path().c_str()), "Not a valid rom-file!");
}

TEST_F(LoaderTest, MissingFileCannotBeOpened) {
    EXPECT_STREQ(open_rom_image("/nonexistent/mivora/rom.z64"), "Could not open file\n");
    EXPECT_EQ(rom_file, nullptr);
}

TEST_F(LoaderTest, DirectoryIsNotARom) {
    temp_file file(std::vector<uint8_t>{});
    EXPECT_STREQ(open_rom_image(file.directory().c_str()), "Not a valid rom-file!");
}

struct short_image_case {
    size_t size;
    const char* failure; // nullptr: accepted
};

// Whatever a short image lacks reads as zero: no stale bytes from an earlier image.
TEST_F(LoaderTest, ShortImagesLeaveMissingBytesZero) {
    const short_image_case cases[] = {
        {0, "Not a valid rom-file!"},
        {1, "Not a valid rom-file!"},
        {2, nullptr},
        {11, nullptr},
        {12, nullptr},
        {100, nullptr},
        {5000, nullptr},
    };
    for (const short_image_case& test : cases) {
        for (bool byteswapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << test.size << " bytes, byteswapped " << byteswapped);
            reset_machine_for_test();
            std::memset(memory.sp_dmem, 0xEE, sizeof memory.sp_dmem); // stale bytes
            auto image = patterned_image(12);
            image.resize(test.size);
            for (size_t i = 12; i < test.size; ++i)
                image.bytes[i] = static_cast<uint8_t>(i);
            temp_file file(image, byteswapped);
            const char* failure = open_rom_image(file.path().c_str());
            if (test.failure) {
                EXPECT_STREQ(failure, test.failure);
                continue;
            }
            ASSERT_EQ(failure, nullptr);
            // Console byte n is file byte n (or n XOR 1 when byte-swapped), 0 where the file ends.
            std::vector<uint8_t> in_file = image.file_bytes(byteswapped);
            auto console_byte = [&](size_t n) -> uint8_t {
                size_t at = byteswapped ? n ^ 1 : n;
                return at < in_file.size() ? in_file[at] : 0;
            };
            uint32_t expected_entry = 0;
            for (size_t i = 8; i < 12; ++i)
                expected_entry = (expected_entry << 8) | console_byte(i);
            EXPECT_EQ(rom_entry_pc, expected_entry);
            if (test.size == 11) {
                EXPECT_EQ(rom_entry_pc, byteswapped ? 0x80000004u : 0x80000400u);
            }
            copy_boot_code(nullptr);
            for (size_t i = 0; i < 4096; ++i)
                ASSERT_EQ(memory.sp_dmem[i], console_byte(i)) << "offset " << i;
        }
    }
}

} // namespace
