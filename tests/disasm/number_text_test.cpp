// The texts' numbers written by hand read as printf's %x, %X and %d would print them, and say
// their own length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "disasm/number_text.h"

namespace {

// Zero, one digit, every digit place with and without the high bits, the ends of both ranges.
constexpr uint32_t values[] = {0,          1,          9,          10,         15,         16,
                               0x80,       0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x1000000,
                               0x0FFFFFFF, 0x10000000, 0x7FFFFFFF, 0x80000000, 0xDEADBEEF, 0xFFFFFFFF};

TEST(NumberText, ReadsAsPrintfWould) {
    for (uint32_t value : values) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%x", value);
        EXPECT_STREQ(hex_text(value, false).text, expected);
        EXPECT_EQ(hex_text(value, false).length, std::strlen(expected));
        std::snprintf(expected, sizeof expected, "%X", value);
        EXPECT_STREQ(hex_text(value, true).text, expected);
        for (int32_t signed_value :
             {static_cast<int32_t>(value), -static_cast<int32_t>(value & 0x7FFFFFFF)}) {
            std::snprintf(expected, sizeof expected, "%d", signed_value);
            EXPECT_STREQ(decimal_text(signed_value).text, expected);
            EXPECT_EQ(decimal_text(signed_value).length, std::strlen(expected));
        }
    }
}

// The packed immediates over their whole range: the characters that count, and their length.
TEST(NumberText, PackedDecimalReadsAsPrintfWouldForEveryImmediate) {
    for (int32_t value = -32768; value <= 32767; ++value) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d", value);
        packed_number packed = packed_decimal(value);
        char text[9] = {};
        std::memcpy(text, &packed.bytes, 8);
        ASSERT_EQ(packed.length, std::strlen(expected)) << value;
        ASSERT_EQ(std::string(text, packed.length), expected) << value;
    }
}

} // namespace
