// A real gdb against mivora-gdb --machine console: BREAK and the exceptions as gdb reports them,
// monitor catch, and the FPU's registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rom_fixture.h"
#include "tests/tools/gdb/gdb_batch.h"
#include "tools/demo_rom/mips_encoder.h"

namespace {

using namespace mips;

constexpr uint32_t mtc1(uint32_t rt, uint32_t fs) {
    return r_form(opcode::cop1, cop_rs::mt, rt, fs, 0, 0);
}
constexpr uint32_t ctc1(uint32_t rt, uint32_t fs) {
    return r_form(opcode::cop1, cop_rs::ct, rt, fs, 0, 0);
}

// The boot code every session here debugs; the comments give each word's address.
rom_image_fixture console_image() {
    return rom_image_fixture::with_header().put_words(
        0x40, {
                  /* A4000040 */ lui(t0, 0xA000),
                  /* A4000044 */ addiu(t1, zero, break_()),
                  /* A4000048 */ sw(t1, 0x180, t0), // a BREAK at the general vector, 0x80000180
                  /* A400004C */ lui(t2, 0x4049),
                  /* A4000050 */ mtc1(t2, 2), // f2: 3.140625 as a single
                  /* A4000054 */ addiu(t3, zero, 3),
                  /* A4000058 */ ctc1(t3, 31), // FCR31: round toward minus infinity
                  /* A400005C */ break_(),
                  /* A4000060 */ syscall(),
                  /* A4000064 */ lui(t4, 0xA400),
                  /* A4000068 */ lw(t5, 2, t4), // unaligned
              });
}

session run_console_gdb(const std::vector<std::string>& commands) {
    return run_gdb(console_image(), commands, {"set mips abi o64"}, {"--machine", "console"});
}

constexpr const char* trap_report = "Program received signal SIGTRAP, Trace/breakpoint trap.\n";

TEST(GdbConsoleSession, BreakIsATrapAtTheBreakAndContinueTakesItsException) {
    REQUIRE_GDB();
    session s = run_console_gdb({"continue", "p/x $cause", "continue", "p/x $cause", "p/x $EPC", "detach"});
    expect_contains(s, std::string(trap_report) + "0xa400005c in ?? ()");
    expect_contains(s, "$1 = 0x30000000\n"); // nothing of the exception yet: CE as at power-on
    expect_contains(s, std::string(trap_report) + "0x80000180 in ?? ()");
    expect_contains(s, "$2 = 0x24\n"); // ExcCode 9, Bp
    expect_contains(s, "$3 = 0xffffffffa400005c\n");
    EXPECT_EQ(s.stub_exit, 0);
}

TEST(GdbConsoleSession, MonitorCatchStopsBeforeASyscallAndAnUnalignedLoad) {
    REQUIRE_GDB();
    session s = run_console_gdb({"monitor catch on", "continue", "set $pc = 0xa4000060", "continue",
                                 "set $pc = 0xa4000064", "continue", "p/x $badvaddr", "continue",
                                 "p/x $badvaddr", "p/x $cause", "monitor catch off", "detach"});
    expect_contains(s, "catching exceptions\n");
    expect_contains(s, std::string(trap_report) + "0xa4000060 in ?? ()");
    expect_contains(s, "Program received signal SIGSEGV, Segmentation fault.\n0xa4000068 in ?? ()");
    expect_contains(s, "$1 = 0xffffffffffffffff\n"); // stopped before the address error: as at power-on
    expect_contains(s, std::string(trap_report) + "0x80000180 in ?? ()");
    expect_contains(s, "$2 = 0xffffffffa4000002\n");
    expect_contains(s, "$3 = 0x10\n"); // ExcCode 4, AdEL
    expect_contains(s, "not catching exceptions");
    EXPECT_EQ(s.stub_exit, 0);
}

TEST(GdbConsoleSession, InfoRegistersShowsFcsrAndInfoFloatTheValueMtc1Put) {
    REQUIRE_GDB();
    session s = run_console_gdb({"continue", "info registers", "info float", "p/x $f2", "detach"});
    expect_contains(s, "fcsr              fir");
    expect_contains(s, "00000003         00000a00");
    expect_contains(s, "rounding: -inf\n");
    expect_contains(s, "f2:  0x0000000040490000 flt: 3.140625");
    expect_contains(s, "= 0x40490000\n");
}

} // namespace
