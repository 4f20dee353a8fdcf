// A stop before a delay slot's instruction puts its branch back: on the console that includes the
// tick of the device clock the branch took, whether it only counted down or ran a VI half-line.
#include <gtest/gtest.h>

#include <cstring>

#include "devices_fixture.h"
#include "machine/debug_checks.h"
#include "machine/pass.h"
#include "support/rom_fixture.h"

namespace {

struct device_clock_view {
    uint32_t countdown, scheduled, vi_left, ai_left;
    uint8_t vi_regs[sizeof memory.vi_regs];
    uint8_t mi_regs[sizeof memory.mi_regs];
    uint64_t cause;
};

device_clock_view view_clock() {
    device_clock_view view{};
    const console_devices_state& d = machine.devices;
    view.countdown = d.countdown;
    view.scheduled = d.scheduled;
    view.vi_left = d.vi_left;
    view.ai_left = d.ai_left;
    std::memcpy(view.vi_regs, memory.vi_regs, sizeof view.vi_regs);
    std::memcpy(view.mi_regs, memory.mi_regs, sizeof view.mi_regs);
    view.cause = cpu_state.cop0[13];
    return view;
}

struct undo_case {
    const char* label;
    uint32_t ticks_before; // device clock ticks run before the branch
};

// A fresh clock waits one half-line; a branch at its last instruction makes the VI count a line.
const undo_case undo_cases[] = {
    {"tick_that_counts_down", 100},
    {"tick_that_runs_a_vi_half_line", instructions_per_half_line - 1},
};

class ConsoleUndoBranch : public ::testing::TestWithParam<undo_case> {
  protected:
    void TearDown() override {
        clear_debug_checks();
        reset_machine_for_test();
    }
};

TEST_P(ConsoleUndoBranch, PutsTheDeviceClockBackWithTheBranch) {
    powered_console();
    machine.model = model_console;
    cpu_state.pc = code_address;
    cpu_state.gpr[t0] = 0xFFFFFFFF80000000ull;
    // BEQ zero, zero, +2 with SW t1, 0x100(t0) in its slot.
    put_code({encode_immediate(opcode::beq, 0, 0, 2), encode_immediate(opcode::sw, t0, t1, 0x100)});
    ASSERT_EQ(insert_watchpoint(watch_write, 0x80000100u, 4), 0);
    run_device_clock(GetParam().ticks_before);
    device_clock_view before = view_clock();
    uint32_t v_current_before = peek_word(rcp::vi_v_current);

    EXPECT_EQ(run_pass(check_watchpoints).reason, pass_carried_out);
    if (GetParam().ticks_before == instructions_per_half_line - 1) {
        ASSERT_NE(peek_word(rcp::vi_v_current), v_current_before) << "the branch's tick ran the VI";
    }
    pass_report report = run_pass(check_watchpoints);
    ASSERT_EQ(report.reason, pass_watchpoint);
    ASSERT_EQ(cpu_state.delay_slot_pending, 1);
    undo_branch_before_slot();

    device_clock_view after = view_clock();
    EXPECT_EQ(after.countdown, before.countdown);
    EXPECT_EQ(after.scheduled, before.scheduled);
    EXPECT_EQ(after.vi_left, before.vi_left);
    EXPECT_EQ(after.ai_left, before.ai_left);
    EXPECT_EQ(std::memcmp(after.vi_regs, before.vi_regs, sizeof after.vi_regs), 0);
    EXPECT_EQ(std::memcmp(after.mi_regs, before.mi_regs, sizeof after.mi_regs), 0);
    EXPECT_EQ(after.cause, before.cause);
    EXPECT_EQ(cpu_state.pc, code_address);
}

INSTANTIATE_TEST_SUITE_P(, ConsoleUndoBranch, ::testing::ValuesIn(undo_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
