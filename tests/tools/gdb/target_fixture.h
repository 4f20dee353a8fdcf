// A machine just reset, with a short program in place, for in-process tests of the stub.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

class target_test : public ::testing::Test {
  protected:
    // A reset machine (pc = 0xA4000040), no breakpoints or watchpoints, run_flag 1.
    void SetUp() override;
    void TearDown() override;

    // Stores big-endian words from address on through the memory map.
    static void put_words(uint32_t address, std::initializer_list<uint32_t> words);
    static uint32_t word_at(uint32_t address);
};

// The boot code's first address, where reset leaves pc.
constexpr uint32_t boot_address = 0xA4000040u;
constexpr uint32_t boot(unsigned index) {
    return boot_address + 4 * index;
}
