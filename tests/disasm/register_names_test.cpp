// The fixed register texts of the screens and the disassembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "disasm/register_names.h"

namespace {

TEST(RegisterNames, EveryEntryHasTheWidthItsScreenColumnNeeds) {
    for (unsigned n = 0; n < 32; ++n) {
        EXPECT_EQ(std::strlen(gpr_names[n]), 2u) << n;
        EXPECT_EQ(std::strlen(cop0_labels[n]), 10u) << n;
        EXPECT_EQ(std::strlen(fpr_names[n]), 3u) << n;
    }
}

TEST(RegisterNames, GeneralNamesUseR0AndS8AndTheLookupHandsOutTheTableEntry) {
    EXPECT_STREQ(gpr_names[0], "r0");
    EXPECT_STREQ(gpr_names[29], "sp");
    EXPECT_STREQ(gpr_names[30], "s8");
    EXPECT_STREQ(gpr_names[31], "ra");
    for (unsigned n = 0; n < 32; ++n)
        EXPECT_EQ(gpr_name(n), gpr_names[n]) << n;
}

TEST(RegisterNames, FloatingPointNamesCarryTwoDecimalDigits) {
    for (unsigned n = 0; n < 32; ++n) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "f%02u", n);
        EXPECT_STREQ(fpr_names[n], expected);
    }
}

// The short names and the screen labels are two tables; they must agree everywhere except the
// three documented differences (no colon or padding, EPC, and the numbered undefined registers).
TEST(RegisterNames, Cop0ShortNamesAgreeWithTheScreenLabels) {
    const unsigned undefined[] = {7, 21, 22, 23, 24, 25, 31};
    for (unsigned n = 0; n < 32; ++n) {
        bool is_undefined = std::find(std::begin(undefined), std::end(undefined), n) != std::end(undefined);
        std::string label = cop0_labels[n];
        if (is_undefined) {
            EXPECT_EQ(label, "RESERVED: ") << n;
            EXPECT_EQ(std::string(cop0_name(n)), "r" + std::to_string(n));
        } else if (n == 14) {
            EXPECT_EQ(label, "ExceptPC: ");
            EXPECT_STREQ(cop0_name(n), "EPC");
        } else {
            std::string padded = std::string(cop0_name(n)) + ":";
            padded.resize(10, ' ');
            EXPECT_EQ(label, padded) << n;
        }
    }
    EXPECT_STREQ(cop0_name(12), "Status");
    EXPECT_STREQ(cop0_name(9), "Count");
}

TEST(RegisterNames, NumbersOutsideTheTablesShareOneUnknown) {
    const uint32_t outside[] = {32, 33, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t n : outside) {
        EXPECT_STREQ(gpr_name(n), "Unknown") << n;
        EXPECT_EQ(cop0_name(n), gpr_name(n)) << n;
    }
}

} // namespace
