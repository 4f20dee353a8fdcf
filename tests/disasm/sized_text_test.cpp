// The sized forms of the texts: the same text as the plain call, and the length its characters
// have, for words of every opcode and register numbers in and out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "disasm/console_disassembler.h"
#include "disasm/disassembler.h"
#include "disasm/register_names.h"
#include "machine/decode.h"

namespace {

// Every opcode with its other bits all clear, all set, and random, so that every table's texts,
// the fallbacks and the aliases come up.
std::vector<uint32_t> sample_words() {
    std::vector<uint32_t> words;
    std::mt19937 random(7);
    for (uint32_t op = 0; op < 64; ++op) {
        words.push_back(op << 26);
        words.push_back(op << 26 | 0x3FFFFFFu);
        for (unsigned i = 0; i < 200; ++i)
            words.push_back(op << 26 | (random() & 0x3FFFFFFu));
    }
    for (uint32_t funct = 0; funct < 64; ++funct)
        words.push_back(funct); // SPECIAL with every field zero: nop and the alone forms
    return words;
}

void expect_sized(sized_text sized, const char* plain, uint32_t word) {
    EXPECT_EQ(sized.text, plain) << std::hex << word;
    EXPECT_EQ(sized.length, std::strlen(plain)) << std::hex << word << ": " << plain;
}

TEST(SizedText, BootTextIsThePlainTextWithItsLength) {
    for (uint32_t word : sample_words()) {
        split_instruction(word, disasm_instr);
        sized_text sized = disassemble_instruction_sized();
        expect_sized(sized, disassemble_instruction(), word);
    }
}

TEST(SizedText, ConsoleTextIsThePlainTextWithItsLength) {
    for (uint32_t word : sample_words()) {
        uint32_t address = ~word & ~3u;
        sized_text sized = disassemble_console_sized(word, address);
        // Copied out: the plain call overwrites the same buffer.
        std::string sized_copy = sized.text;
        size_t length = sized.length;
        const char* plain = disassemble_console(word, address);
        EXPECT_EQ(sized_copy, plain) << std::hex << word;
        EXPECT_EQ(length, std::strlen(plain)) << std::hex << word << ": " << plain;
    }
}

TEST(SizedText, RegisterNamesAreThePlainNamesWithTheirLengths) {
    for (uint32_t number : {0u, 1u, 2u, 7u, 12u, 14u, 30u, 31u, 32u, 33u, 0xFFFFFFFFu}) {
        expect_sized(gpr_name_sized(number), gpr_name(number), number);
        expect_sized(cop0_name_sized(number), cop0_name(number), number);
    }
    for (uint32_t number = 0; number < 32; ++number) {
        expect_sized(gpr_name_sized(number), gpr_name(number), number);
        expect_sized(cop0_name_sized(number), cop0_name(number), number);
    }
}

} // namespace
