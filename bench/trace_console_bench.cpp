// mivora-trace --machine console --quiet end to end, less the process: an image written to a file,
// loaded and powered on as the companion does it, its boot code putting the interpreter
// benchmark's loop into RDRAM and jumping there, then run_trace. Once with the loop in kseg0, once
// in kuseg through a TLB entry the boot code writes. Instructions a second of the whole run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "machine/memory_map.h"
#include "tools/common/tool_support.h"
#include "tools/demo_rom/mips_encoder.h"
#include "tools/trace/trace_run.h"

namespace {

using namespace mips;

constexpr uint32_t tlbwi = 0x42000002u;
constexpr uint64_t steps_per_run = 200000000;

struct loop_place {
    uint32_t code;      // where the loop runs
    uint32_t data;      // a0
    bool through_tlb;   // the boot code maps code..code+0xFFF onto physical 0x00100000 (ASID 5)
    uint32_t copied_to; // the kseg0 address the boot code stores the loop at
};

constexpr loop_place kseg0_place = {0x80001000u, 0x80002000u, false, 0x80001000u};
constexpr loop_place mapped_place = {0x00400000u, 0x00400800u, true, 0x80100000u};

void load_constant(std::vector<uint32_t>& code, uint32_t reg, uint32_t value) {
    code.push_back(lui(reg, value >> 16));
    code.push_back(ori(reg, reg, value & 0xFFFF));
}

std::vector<uint32_t> boot_code(const loop_place& place) {
    const uint32_t loop[] = {
        addiu(t0, t0, 1),
        addu(t1, t1, t0),
        xor_(t2, t2, t1),
        sll(t3, t2, 3),
        lw(t4, 0x200, a0),
        sw(t3, 0x204, a0),
        bne(t0, t5, branch_offset(place.code + 24, place.code)),
        or_(t6, t6, t4),
    };
    std::vector<uint32_t> code;
    // Kernel mode with EXL, ERL and BEV clear, whatever the power-on left: kuseg goes through the TLB.
    load_constant(code, t1, 0x34000000u);
    code.push_back(mtc0(t1, cop0_status));
    load_constant(code, t7, place.copied_to);
    for (uint32_t n = 0; n < 8; ++n) {
        load_constant(code, t1, loop[n]);
        code.push_back(sw(t1, 4 * n, t7));
    }
    if (place.through_tlb) {
        code.push_back(mtc0(zero, 5)); // PageMask: 4 KB
        code.push_back(mtc0(zero, 0)); // Index 0
        load_constant(code, t1, place.code | 5);
        code.push_back(mtc0(t1, 10)); // EntryHi, ASID 5
        load_constant(code, t1, (0x00100000u >> 12) << 6 | 6);
        code.push_back(mtc0(t1, 2)); // EntryLo0: valid, dirty
        load_constant(code, t1, (0x00101000u >> 12) << 6 | 6);
        code.push_back(mtc0(t1, 3));
        code.push_back(tlbwi);
    }
    load_constant(code, a0, place.data);
    code.push_back(addiu(t5, zero, 0xFFFF)); // -1: t0 never gets there
    load_constant(code, t2, place.code);
    code.push_back(jr(t2));
    code.push_back(addiu(t0, zero, 0));
    return code;
}

bool write_image(const char* path, const loop_place& place) {
    std::vector<uint8_t> image(0x101000, 0);
    auto put = [&](uint32_t offset, uint32_t word) {
        for (uint32_t k = 0; k < 4; ++k)
            image[offset + k] = static_cast<uint8_t>(word >> (24 - 8 * k));
    };
    put(0x00, 0x80371240u);
    put(0x04, 0x0000000Fu);
    put(0x08, 0x80001000u);
    uint32_t offset = 0x40;
    for (uint32_t word : boot_code(place)) {
        put(offset, word);
        offset += 4;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && written;
}

void trace_quiet(benchmark::State& state, const loop_place& place) {
    char path[] = "/tmp/mivora-trace-bench-XXXXXX";
    int descriptor = mkstemp(path);
    if (descriptor < 0 || !write_image(path, place)) {
        state.SkipWithError("cannot write the image");
        return;
    }
    close(descriptor);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null_output = open("/dev/null", O_WRONLY);
    uint64_t steps = 0;
    for (auto _ : state) {
        dup2(null_output, STDOUT_FILENO);
        bool loaded = load_machine(path, model_console, 4) == 0;
        trace_result result = run_trace({steps_per_run, true, false});
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        if (!loaded || result.steps != steps_per_run) {
            state.SkipWithError("the run stopped before its step limit");
            break;
        }
        steps += result.steps;
    }
    close(saved);
    close(null_output);
    unlink(path);
    state.SetItemsProcessed(static_cast<int64_t>(steps));
    state.SetLabel("items/s = instructions/s, loading and power-on included");
}

BENCHMARK_CAPTURE(trace_quiet, kseg0, kseg0_place)
    ->Name("trace/console_quiet_kseg0")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(trace_quiet, mapped, mapped_place)
    ->Name("trace/console_quiet_mapped")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
