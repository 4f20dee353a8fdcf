// The bundled demo image run to its end through mivora-trace, in both byte orders: what each part
// of the tour leaves behind, so that a change to the image or to the machine that breaks the demo
// shows up here.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "support/subprocess.h"

namespace {

struct demo_run {
    process_result process;
    std::map<std::string, uint64_t> state; // the --state lines: register name -> value
};

demo_run run_demo(const char* image) {
    demo_run run;
    run.process = run_process({MIVORA_TRACE, "--quiet", "--state", "--mem", "0xA0000400:16", image});
    std::istringstream lines(run.process.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, value, rest;
        if (!(words >> name >> value) || words >> rest || name.back() == ':') continue;
        if (value.find_first_not_of("0123456789ABCDEF") != std::string::npos) continue;
        run.state[name] = std::stoull(value, nullptr, name == "steps" ? 10 : 16);
    }
    return run;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class DemoImage : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoImage, RunsThroughTheWholeTourAndStopsAtTheSyscall) {
    demo_run run = run_demo(GetParam());
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    const std::string& out = run.process.out;

    // The BREAK pauses once and the run goes on to the SYSCALL right after it.
    EXPECT_EQ(occurrences(out, "break at "), 1u) << out;
    EXPECT_NE(out.find("break at A400009C\nstop: unknown opcode SYSCALL at A40000A0\n"), std::string::npos)
        << out;

    // The copy loop ran once per word of the text and left it in RDRAM.
    EXPECT_NE(out.find("A0000400: 4D 69 76 6F 72 61 20 64 65 6D 6F 20 52 4F 4D 21\n"), std::string::npos)
        << out;
    EXPECT_EQ(run.state["s0"], 4u);
    EXPECT_EQ(run.state["t2"], 0u);

    struct expected_register {
        const char* name;
        uint64_t value;
    };
    const expected_register expected[] = {
        {"ra", 0xA4000084},      // JAL linked past its delay slot, and JR came back there
        {"a1", 0x100},           // set in JAL's delay slot
        {"v0", 0x34567800},      // 0x12345678 * 0x100: low word
        {"v1", 0x12},            // and high word
        {"t6", 142},             // 1000 / 7
        {"t7", 6},               // 1000 % 7
        {"Compare", 0x34567800}, // the MTC0
        {"Count", 50},           // one per executed instruction, delay slots included
        {"steps", 50},
        {"pc", 0xA40000A4},
        {"delay_slot_pending", 0},
    };
    for (const expected_register& r : expected) {
        ASSERT_TRUE(run.state.count(r.name)) << r.name << " missing from\n" << out;
        EXPECT_EQ(run.state[r.name], r.value) << r.name << std::hex << " = 0x" << run.state[r.name];
    }
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, DemoImage,
                         ::testing::Values(MIVORA_DEMO_ROM, MIVORA_DEMO_ROM_SWAPPED));

} // namespace
