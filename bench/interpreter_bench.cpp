// Throughput of the machine's pass: instructions per second on a loop in sp_dmem, for the boot
// model (loads and stores through the memory map) and the console model (the whole
// VR4300: translation, exceptions, timers). The figure to compare with is the real console's CPU,
// 93.75 MHz. The console also runs the loop from RDRAM, in kseg0 and in a page the TLB maps, both
// pass by pass (as a debugger drives it) and through console_run (as the quiet tracer does); the
// boot model's loop also runs through its run of passes back to back.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/console/console_cpu.h"
#include "machine/console/console_devices.h"
#include "machine/cpu_state.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"
#include "machine/model.h"
#include "machine/pass.h"
#include "tools/demo_rom/mips_encoder.h"

namespace {

using namespace mips;

constexpr uint32_t loop_address = 0xA4000040u;

// Eight words: ALU work, a load and a store on sp_dmem, and a BNE that is always taken with its
// delay slot, so one pass of the loop takes every path of the execute stage.
constexpr uint32_t loop_words[] = {
    addiu(t0, t0, 1),                                     // A4000040
    addu(t1, t1, t0),                                     // A4000044
    xor_(t2, t2, t1),                                     // A4000048
    sll(t3, t2, 3),                                       // A400004C
    lw(t4, 0x200, a0),                                    // A4000050
    sw(t3, 0x204, a0),                                    // A4000054
    bne(t0, t5, branch_offset(0xA4000058, loop_address)), // A4000058
    or_(t6, t6, t4),                                      // A400005C: the delay slot
};

void load_loop(machine_model_id model = model_boot) {
    reset_machine();
    machine.model = model;
    describe_model(model).power_on_cpu();
    for (uint32_t n = 0; n < sizeof loop_words / sizeof loop_words[0]; ++n)
        for (uint32_t k = 0; k < 4; ++k)
            poke_byte(loop_address + 4 * n + k, static_cast<uint8_t>(loop_words[n] >> (24 - 8 * k)));
    cpu_state.gpr[a0] = 0xA4000000u;
    cpu_state.gpr[t5] = 0xFFFFFFFFFFFFFFFFull; // t0 never gets there: the branch is always taken
    run_flag = 1;
}

// How a driver takes one pass: whole (run_pass without checks), or in its two halves with room
// between them for a drawing.
enum pass_form { whole_pass, pass_halves };

void check_loop(benchmark::State& state) {
    // After the branch pc sits one word before the loop, until the delay slot moves it on.
    uint32_t offset = cpu_state.pc + 4 - loop_address;
    if (run_flag != 1 || offset > sizeof loop_words) state.SkipWithError("the loop left sp_dmem");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = instructions/s");
}

// Passes of the loop on the model, for as long as the benchmark asks.
void run_loop(benchmark::State& state, machine_model_id model, pass_form form = whole_pass) {
    load_loop(model);
    if (form == whole_pass) {
        // What a driver looks at after every pass; the addresses only matter at a stop.
        for (auto _ : state)
            benchmark::DoNotOptimize(run_pass(check_none).reason);
    } else {
        for (auto _ : state) {
            fetch_instruction();
            benchmark::DoNotOptimize(execute_fetched_instruction().reason);
        }
    }
    check_loop(state);
}

void BM_execute_stage_loop(benchmark::State& state) {
    run_loop(state, model_boot);
}
BENCHMARK(BM_execute_stage_loop);

// The same passes in their halves, as the debugger's loop takes them to draw between.
void BM_execute_stage_halves(benchmark::State& state) {
    run_loop(state, model_boot, pass_halves);
}
BENCHMARK(BM_execute_stage_halves);

// The same loop through the boot model's run of passes back to back (run_boot_passes, as the
// quiet tracer drives it) in runs of 4096, without the tracer's start-up; each must end at its
// limit.
void BM_boot_run(benchmark::State& state) {
    constexpr uint64_t passes_per_run = 4096;
    load_loop();
    uint64_t passes = 0;
    for (auto _ : state) {
        boot_passes run = run_boot_passes(passes_per_run);
        passes += run.count;
        if (run.count != passes_per_run || run.last.reason != pass_carried_out) {
            state.SkipWithError("the run ended before its limit");
            break;
        }
    }
    uint32_t offset = cpu_state.pc + 4 - loop_address;
    if (run_flag != 1 || offset > sizeof loop_words) state.SkipWithError("the loop left sp_dmem");
    state.SetItemsProcessed(static_cast<int64_t>(passes));
    state.SetLabel("items/s = instructions/s");
}
BENCHMARK(BM_boot_run);

// The same loop on the console model, at the same kseg1 addresses (mapped directly, no TLB).
void BM_console_pass_loop(benchmark::State& state) {
    run_loop(state, model_console);
}
BENCHMARK(BM_console_pass_loop);

// The loop's words for another address: the branch goes back to its first word.
void put_console_loop(uint32_t physical, uint32_t address) {
    for (uint32_t n = 0; n < sizeof loop_words / sizeof loop_words[0]; ++n) {
        uint32_t word = loop_words[n];
        if (n == 6) word = bne(t0, t5, branch_offset(address + 4 * n, address));
        for (uint32_t k = 0; k < 4; ++k)
            memory.rdram[physical + 4 * n + k] = static_cast<uint8_t>(word >> (24 - 8 * k));
    }
}

// The console's loop in RDRAM: in kseg0 (code at 0x80001000, data at 0x80002000), or in kuseg at
// 0x00400000 through TLB entry 0 (ASID 5, not global) onto physical 0x00100000, data in the same
// page. Both run in kernel mode, as the console powers on.
enum console_placement { in_kseg0, in_mapped_page };

void load_console_loop(console_placement placement) {
    reset_machine();
    machine.model = model_console;
    describe_model(model_console).power_on_cpu();
    cpu_state.cop0[12] = 0x34000000u; // Status: kernel mode, EXL, ERL and BEV clear
    constexpr uint64_t valid_dirty = 0x6;
    if (placement == in_kseg0) {
        put_console_loop(0x1000, 0x80001000u);
        cpu_state.pc = 0x80001000u;
        cpu_state.gpr[a0] = sign_extend_32(0x80002000u);
    } else {
        put_console_loop(0x00100000, 0x00400000u);
        console_cpu.tlb[0] = {0, 0x00400000u | 5, (0x00100000u >> 12) << 6 | valid_dirty,
                              (0x00101000u >> 12) << 6 | valid_dirty};
        cpu_state.cop0[10] = 5; // EntryHi: ASID 5
        cpu_state.pc = 0x00400000u;
        cpu_state.gpr[a0] = 0x00400800u;
    }
    cpu_state.gpr[t5] = 0xFFFFFFFFFFFFFFFFull;
    run_flag = 1;
    // The power-on's note (no boot code) is read, as the tracer reads it before it runs.
    machine_note note;
    while (take_machine_note(&note)) {
    }
}

void check_console_loop(benchmark::State& state, console_placement placement) {
    uint32_t first = placement == in_kseg0 ? 0x80001000u : 0x00400000u;
    uint32_t offset = cpu_state.pc + 4 - first;
    if (run_flag != 1 || offset > sizeof loop_words) state.SkipWithError("the loop left its place");
}

void run_console_passes(benchmark::State& state, console_placement placement) {
    load_console_loop(placement);
    for (auto _ : state) {
        fetch_instruction();
        benchmark::DoNotOptimize(execute_fetched_instruction().reason);
    }
    check_console_loop(state, placement);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = instructions/s");
}

// console_run in runs of 4096 passes; every one must be carried out.
void run_console_runs(benchmark::State& state, console_placement placement) {
    constexpr uint64_t passes_per_run = 4096;
    load_console_loop(placement);
    uint64_t passes = 0;
    for (auto _ : state) {
        console_outcome last;
        passes += console_run(passes_per_run, 0, &last);
        if (last.kind != console_carried_out) {
            state.SkipWithError("a pass raised an exception");
            break;
        }
    }
    check_console_loop(state, placement);
    state.SetItemsProcessed(static_cast<int64_t>(passes));
    state.SetLabel("items/s = instructions/s");
}

void BM_console_kseg0_loop(benchmark::State& state) {
    run_console_passes(state, in_kseg0);
}
BENCHMARK(BM_console_kseg0_loop);

void BM_console_mapped_loop(benchmark::State& state) {
    run_console_passes(state, in_mapped_page);
}
BENCHMARK(BM_console_mapped_loop);

void BM_console_kseg0_run(benchmark::State& state) {
    run_console_runs(state, in_kseg0);
}
BENCHMARK(BM_console_kseg0_run);

void BM_console_mapped_run(benchmark::State& state) {
    run_console_runs(state, in_mapped_page);
}
BENCHMARK(BM_console_mapped_run);

} // namespace
