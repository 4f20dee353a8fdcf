// The SP and DP registers: SP_STATUS's set/clear pairs, a task that ends as soon as it starts,
// DMA between RDRAM and the SP memories, the semaphore, and command buffers taken as done.
#include <gtest/gtest.h>

#include "devices_fixture.h"

namespace {

constexpr uint32_t halt = 1, broke = 2, single_step = 0x20, interrupt_on_break = 0x40;

struct status_case {
    const char* label;
    uint32_t written;
    uint32_t reads; // after power-on, which leaves only halt
};

TEST(sp_dp, sp_status_writes_set_and_clear_each_flag_in_pairs) {
    const status_case cases[] = {
        {"set single step", 1u << 6, halt | single_step},
        {"set interrupt on break", 1u << 8, halt | interrupt_on_break},
        {"set signal 0", 1u << 10, halt | 1u << 7},
        {"set signal 7", 1u << 24, halt | 1u << 14},
        {"both bits of signal 3: no change", 3u << 15, halt},
        {"set halt again", 1u << 1, halt},
        {"the boot code's reset of everything", 0x00AAAAAE, halt},
    };
    for (const status_case& c : cases) {
        powered_console();
        write_word(rcp::sp_status, c.written);
        EXPECT_EQ(read_word(rcp::sp_status), c.reads) << c.label;
    }
}

TEST(sp_dp, clearing_halt_ends_the_task_at_once_with_a_note_naming_the_store) {
    powered_console();
    cpu_state.gpr[t0] = 0xFFFFFFFFA4040000ull;
    cpu_state.gpr[t1] = 0x41; // clear halt, set single step
    put_code({encode_immediate(opcode::sw, t0, t1, 0x10)});
    step();
    EXPECT_EQ(read_word(rcp::sp_status), halt | broke | single_step);
    EXPECT_EQ(mi_interrupts(), 0u) << "no interrupt asked for";
    std::vector<machine_note> notes = take_all_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, note_signal_processor_started);
    EXPECT_EQ(notes[0].value, code_address);

    write_word(rcp::sp_status, 1u << 2 | 1u << 8); // clear broke, ask for the interrupt
    write_word(rcp::sp_status, 1u << 0);
    EXPECT_EQ(read_word(rcp::sp_status), halt | broke | single_step | interrupt_on_break);
    EXPECT_EQ(mi_interrupts(), uint32_t{mi_sp_bit});
    write_word(rcp::sp_status, 1u << 0);
    EXPECT_EQ(take_all_notes().size(), 2u) << "each start is noted";
}

TEST(sp_dp, sp_dma_moves_rows_with_a_skip_both_ways_and_leaves_the_addresses_past_the_end) {
    powered_console();
    for (uint32_t n = 0; n < 0x40; ++n)
        memory.rdram[0x5000 + n] = static_cast<uint8_t>(0x80 + n);
    write_word(rcp::sp_mem_addr, 0x1008); // IMEM + 8
    write_word(rcp::sp_dram_addr, 0x5000);
    write_word(rcp::sp_rd_len, 8u << 20 | 1u << 12 | 0x7); // two rows of 8, skipping 8
    EXPECT_EQ(memory.sp_imem[8], 0x80);
    EXPECT_EQ(memory.sp_imem[15], 0x87);
    EXPECT_EQ(memory.sp_imem[16], 0x90) << "the second row, after the skip";
    EXPECT_EQ(memory.sp_imem[23], 0x97);
    EXPECT_EQ(memory.sp_imem[24], 0x00);
    EXPECT_EQ(read_word(rcp::sp_mem_addr), 0x1018u);
    EXPECT_EQ(read_word(rcp::sp_dram_addr), 0x5020u);

    write_word(rcp::sp_mem_addr, 0x0FF8); // the end of DMEM: wraps to its start
    memory.sp_dmem[0xFF8] = 0x11;
    memory.sp_dmem[0x000] = 0x22;
    write_word(rcp::sp_dram_addr, 0x6001); // the low bits are dropped
    write_word(rcp::sp_wr_len, 0xF);
    EXPECT_EQ(memory.rdram[0x6000], 0x11);
    EXPECT_EQ(memory.rdram[0x6008], 0x22);
    EXPECT_EQ(read_word(rcp::sp_mem_addr), 0x0008u);
}

TEST(sp_dp, sp_dma_beyond_rdram_reads_zero_and_drops_its_writes) {
    powered_console();
    memory.sp_dmem[0] = 0x55;
    write_word(rcp::sp_mem_addr, 0);
    write_word(rcp::sp_dram_addr, 0x00FFFFF8);
    write_word(rcp::sp_rd_len, 0xFF7 | 0xFFu << 12 | 0xFFFu << 20); // the longest there is
    EXPECT_EQ(memory.sp_dmem[0], 0x00);
    EXPECT_EQ(memory.sp_imem[0], 0x00) << "a DMEM transfer stays in DMEM";
}

TEST(sp_dp, the_semaphore_is_taken_by_a_read_and_freed_by_a_write_but_a_peek_takes_nothing) {
    powered_console();
    EXPECT_EQ(peek_word(rcp::sp_semaphore), 0u);
    EXPECT_EQ(peek_word(rcp::sp_semaphore), 0u);
    EXPECT_EQ(read_word(rcp::sp_semaphore), 0u);
    EXPECT_EQ(read_word(rcp::sp_semaphore), 1u);
    EXPECT_EQ(peek_word(rcp::sp_semaphore), 1u);
    write_word(rcp::sp_semaphore, 0x1234);
    EXPECT_EQ(read_word(rcp::sp_semaphore), 0u);
}

TEST(sp_dp, the_sp_pc_keeps_12_bits_of_word_address) {
    powered_console();
    write_word(rcp::sp_pc, 0xFFFFFFFF);
    EXPECT_EQ(read_word(rcp::sp_pc), 0xFFCu);
}

TEST(sp_dp, a_command_buffer_is_done_at_once_and_a_sync_full_in_it_interrupts) {
    powered_console();
    EXPECT_EQ(read_word(rcp::dpc_status), 0x80u) << "ready for commands";
    // A shaded, textured triangle with depth (0x0F: 22 words), then SYNC_FULL.
    put_words(0x7000, {0x0F000000});
    put_words(0x7000 + 22 * 8, {0x29000000});
    write_word(rcp::dpc_start, 0x7000);
    write_word(rcp::dpc_end, 0x7000 + 22 * 8); // the triangle alone
    EXPECT_EQ(read_word(rcp::dpc_current), 0x7000u + 22 * 8);
    EXPECT_EQ(mi_interrupts(), 0u) << "a word inside the triangle is no command";
    write_word(rcp::dpc_end, 0x7000 + 23 * 8);
    EXPECT_EQ(mi_interrupts(), uint32_t{mi_dp_bit});
    std::vector<machine_note> notes = take_all_notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].kind, note_display_processor_started);
}

TEST(sp_dp, a_buffer_over_the_xbus_is_read_from_dmem) {
    powered_console();
    write_word(rcp::dpc_status, 0x2); // set XBUS
    EXPECT_EQ(read_word(rcp::dpc_status), 0x81u);
    memory.sp_dmem[0x100] = 0x29;
    write_word(rcp::dpc_start, 0x100);
    write_word(rcp::dpc_end, 0x108);
    EXPECT_EQ(mi_interrupts(), uint32_t{mi_dp_bit});
    write_word(rcp::dpc_status, 0x1);
    EXPECT_EQ(read_word(rcp::dpc_status), 0x80u);
}

// END may lie 16 MB past START: the commands found there are the same as a scan to the end finds,
// in DMEM (whose addresses wrap) and in RDRAM.
TEST(sp_dp, a_buffer_of_16_mb_finds_the_sync_full_that_is_there) {
    struct long_buffer {
        const char* label;
        bool xbus;
        uint32_t sync_at; // 0: none
        bool interrupts;
    };
    const long_buffer cases[] = {
        {"dmem_without_a_sync", true, 0, false},
        {"dmem_with_a_sync_reached_after_wrapping", true, 0x008, true},
        {"rdram_without_a_sync", false, 0, false},
        {"rdram_with_a_sync_near_its_end", false, 0x3FFFF8, true},
    };
    for (const long_buffer& c : cases) {
        powered_console();
        if (c.xbus) write_word(rcp::dpc_status, 0x2);
        if (c.sync_at) (c.xbus ? memory.sp_dmem : memory.rdram)[c.sync_at] = 0x29;
        write_word(rcp::dpc_start, 0x10);
        write_word(rcp::dpc_end, 0xFFFFF8);
        EXPECT_EQ(mi_interrupts() == uint32_t{mi_dp_bit}, c.interrupts) << c.label;
        EXPECT_EQ(read_word(rcp::dpc_current), 0xFFFFF8u) << c.label;
    }
}

} // namespace
