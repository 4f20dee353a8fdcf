// The execute stage as the debugger loop runs it: where each word is fetched from, the delay
// slot taken and cleared, Count once per pass, and fetches the map refuses.
#include "machine/pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "instruction_case.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/memory_map.h"
#include "support/rom_fixture.h"

namespace {

enum : unsigned { J = 2, JAL = 3, BEQ = 4, BNE = 5, ADDIU = 9 };
enum : unsigned { JR = 8, JALR = 9 };

constexpr uint32_t start = 0xA4000040;
constexpr uint32_t add_one(unsigned reg) {
    return encode_immediate(ADDIU, reg, reg, 1);
}

struct pass {
    uint32_t address;
    int from_slot;
    bool operator==(const pass&) const = default;
};

std::ostream& operator<<(std::ostream& out, const pass& p) {
    return out << std::hex << "0x" << p.address << (p.from_slot ? " [delay slot]" : "");
}

class ExecuteStageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_machine_for_test();
        run_flag = 1;
        cpu_state.pc = start;
    }
    void TearDown() override { reset_machine_for_test(); }

    // Words into sp_dmem from physical 0x04000000 + offset on.
    static void put_words(uint32_t offset, std::initializer_list<uint32_t> words) {
        for (uint32_t word : words) {
            for (int shift = 24; shift >= 0; shift -= 8)
                ASSERT_EQ(poke_byte(0x04000000 + offset++, word >> shift), 0);
        }
    }

    static std::vector<pass> run_passes(int count) {
        std::vector<pass> passes;
        for (int n = 0; n < count; ++n) {
            uint32_t address = fetch_instruction();
            passes.push_back({address, fetched_from_delay_slot()});
            EXPECT_EQ(execute_fetched_instruction().step_result, step_carried_out) << "pass " << n;
        }
        return passes;
    }
};

TEST_F(ExecuteStageTest, FetchPutsReadingAndTheBigEndianWordAtPc) {
    put_words(0x40, {0x3C08A400});
    std::strcpy(mnemonic_buffer, "LUI");
    EXPECT_EQ(fetch_instruction(), start);
    EXPECT_EQ(fetched_from_delay_slot(), 0);
    EXPECT_STREQ(mnemonic_buffer, "Reading");
    EXPECT_EQ(decoded_instr.word, 0x3C08A400u);
    EXPECT_EQ(cpu_state.pc, start) << "fetching never moves pc";

    EXPECT_EQ(execute_fetched_instruction().step_result, step_carried_out);
    EXPECT_EQ(cpu_state.gpr[8], 0xFFFFFFFFA4000000u);
    EXPECT_EQ(cpu_state.pc, start + 4);
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], 1u);
}

TEST_F(ExecuteStageTest, CountCarriesIntoItsHighHalf) {
    cpu_state.cop0[cop0_count_register] = 0xFFFFFFFF;
    run_passes(1);
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], 0x100000000u);
}

TEST_F(ExecuteStageTest, RefusedFetchStillRunsAndCountsTheWord) {
    // The last two bytes of sp_imem hold the top of a LUI; the rest of the word is unmapped.
    cpu_state.pc = 0xA4001FFE;
    cpu_state.gpr[8] = 0x55;
    ASSERT_EQ(poke_byte(0x04001FFE, 0x3C), 0);
    ASSERT_EQ(poke_byte(0x04001FFF, 0x08), 0);
    EXPECT_EQ(fetch_instruction(), 0xA4001FFEu);
    EXPECT_EQ(decoded_instr.word, 0x3C080000u);
    EXPECT_EQ(run_flag, 0);
    EXPECT_EQ(execute_fetched_instruction().step_result, step_carried_out);
    EXPECT_EQ(cpu_state.gpr[8], 0u);
    EXPECT_EQ(cpu_state.pc, 0xA4002002u);
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], 1u);
}

// A fetch reads through the block the last one found: each row fetches after the one above it,
// so the code moves between blocks, between segments onto the same bytes, and off a block's end.
TEST_F(ExecuteStageTest, FetchesFollowTheCodeFromBlockToBlock) {
    struct row {
        uint32_t pc;
        uint32_t word; // as the map's bytes give it, a refused byte reading as 0
        int run_flag;
    };
    const row rows[] = {
        {0xA4000040, 0x11111111, 1}, // sp_dmem
        {0xA4001FFC, 0x22222222, 1}, // the last whole word of sp_imem
        {0xA4001FFE, 0x22220000, 0}, // across sp_imem's end: two bytes, then refused ones
        {0x80000100, 0x33333333, 1}, // RDRAM through kseg0
        {0xA0000100, 0x33333333, 1}, // the same bytes through kseg1
        {0x00000104, 0x44444444, 1}, // and through kuseg
        {0xA03FFFFC, 0x55555555, 1}, // the last word of RDRAM
        {0x84000040, 0x11111111, 1}, // sp_dmem again, through kseg0
        {0xA0400000, 0x00000000, 0}, // just past RDRAM
        {0xA4000040, 0x11111111, 1}, // back where the code started
    };
    for (auto [at, word] : {std::pair{0x04000040u, 0x11111111u},
                            {0x04001FFCu, 0x22222222u},
                            {0x00000100u, 0x33333333u},
                            {0x00000104u, 0x44444444u},
                            {0x003FFFFCu, 0x55555555u}})
        for (uint32_t k = 0; k < 4; ++k)
            ASSERT_EQ(poke_byte(at + k, static_cast<uint8_t>(word >> (24 - 8 * k))), 0);
    for (const row& r : rows) {
        run_flag = 1;
        cpu_state.pc = r.pc;
        EXPECT_EQ(fetch_instruction(), r.pc);
        EXPECT_EQ(decoded_instr.word, r.word) << std::hex << r.pc;
        EXPECT_EQ(run_flag, r.run_flag) << std::hex << r.pc;
    }
}

TEST_F(ExecuteStageTest, StepResultsPassThrough) {
    put_words(0x40, {0x0000000D, 0x0000000C});
    fetch_instruction();
    EXPECT_EQ(execute_fetched_instruction().step_result, step_breakpoint);
    fetch_instruction();
    EXPECT_EQ(execute_fetched_instruction().step_result, step_not_carried_out);
    EXPECT_STREQ(mnemonic_buffer, "SYSCALL");
    EXPECT_EQ(cpu_state.pc - 4, start + 4) << "the message names the SYSCALL's own address";
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], 2u);
}

TEST_F(ExecuteStageTest, TakenBeqRunsItsSlotThenTheTarget) {
    put_words(0x40, {encode_immediate(BEQ, 0, 0, 2), add_one(8), add_one(9), add_one(10)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {start + 12, 0}};
    EXPECT_EQ(run_passes(3), expected);
    EXPECT_EQ(cpu_state.gpr[8], 1u) << "delay slot ran";
    EXPECT_EQ(cpu_state.gpr[9], 0u) << "skipped word ran";
    EXPECT_EQ(cpu_state.gpr[10], 1u);
    EXPECT_EQ(cpu_state.delay_slot_pending, 0);
    EXPECT_EQ(cpu_state.cop0[cop0_count_register], 3u);
}

TEST_F(ExecuteStageTest, BeqToItselfLoopsThroughBranchAndSlot) {
    put_words(0x40, {encode_immediate(BEQ, 0, 0, 0xFFFF), add_one(8)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {start, 0}, {start + 4, 1}};
    EXPECT_EQ(run_passes(4), expected);
    EXPECT_EQ(cpu_state.gpr[8], 2u);
}

TEST_F(ExecuteStageTest, UntakenBeqHasNoDelaySlot) {
    cpu_state.gpr[11] = 1;
    put_words(0x40, {encode_immediate(BEQ, 11, 0, 2), add_one(8), add_one(9)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 0}, {start + 8, 0}};
    EXPECT_EQ(run_passes(3), expected);
}

TEST_F(ExecuteStageTest, TakenBneRunsItsSlotThenTheTarget) {
    cpu_state.gpr[11] = 1;
    put_words(0x40, {encode_immediate(BNE, 11, 0, 2), add_one(8), add_one(9), add_one(10)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {start + 12, 0}};
    EXPECT_EQ(run_passes(3), expected);
    EXPECT_EQ(cpu_state.gpr[9], 0u);
}

TEST_F(ExecuteStageTest, UntakenBneStillRunsTheNextWordAsItsSlot) {
    put_words(0x40, {encode_immediate(BNE, 0, 0, 2), add_one(8), add_one(9)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {start + 8, 0}};
    EXPECT_EQ(run_passes(3), expected);
    EXPECT_EQ(cpu_state.gpr[8], 1u);
    EXPECT_EQ(cpu_state.gpr[9], 1u);
}

TEST_F(ExecuteStageTest, JumpContinuesAtTargetWithoutUpperBits) {
    put_words(0x40, {encode_jump(J, 0x04000080 >> 2), add_one(8)});
    put_words(0x80, {add_one(9)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {0x04000080, 0}};
    EXPECT_EQ(run_passes(3), expected);
    EXPECT_EQ(cpu_state.gpr[9], 1u);
    EXPECT_EQ(cpu_state.pc, 0x04000084u);
}

TEST_F(ExecuteStageTest, JalAndJrReturnAfterTheCall) {
    put_words(0x40, {encode_jump(JAL, 0x04000080 >> 2), add_one(8), add_one(11)});
    put_words(0x80, {add_one(9), encode_special(31, 0, 0, 0, JR), add_one(10)});
    std::vector<pass> expected = {{start, 0},      {start + 4, 1},  {0x04000080, 0},
                                  {0x04000084, 0}, {0x04000088, 1}, {start + 8, 0}};
    EXPECT_EQ(run_passes(6), expected);
    EXPECT_EQ(cpu_state.gpr[31], uint64_t{start + 8});
    for (unsigned reg = 8; reg <= 11; ++reg)
        EXPECT_EQ(cpu_state.gpr[reg], 1u) << "register " << reg;
}

TEST_F(ExecuteStageTest, JalrWithRdEqualToRsJumpsToTheOldValue) {
    cpu_state.gpr[12] = 0xA4000080;
    put_words(0x40, {encode_special(12, 0, 12, 0, JALR), add_one(8)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {0xA4000080, 0}};
    EXPECT_EQ(run_passes(3), expected);
    EXPECT_EQ(cpu_state.gpr[12], uint64_t{start + 8});
}

// No special case for a jump in a delay slot: the inner J takes its own address from pc (the
// outer continuation - 4), and the stage clears the flag the inner J has just set, so the run
// goes on at the inner target - 4.
TEST_F(ExecuteStageTest, JumpInADelaySlotHasNoSpecialCase) {
    put_words(0x40, {encode_jump(J, 0x04000080 >> 2), encode_jump(J, 0x040000C0 >> 2)});
    std::vector<pass> expected = {{start, 0}, {start + 4, 1}, {0x040000BC, 0}, {0x040000C0, 0}};
    EXPECT_EQ(run_passes(4), expected);
    EXPECT_EQ(cpu_state.delay_slot_pc, 0x04000080u);
    EXPECT_EQ(cpu_state.delay_slot_pending, 0);
}

} // namespace
