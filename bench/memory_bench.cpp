// What one phys_read_byte costs in each kind of block: the map runs its range tests in the
// console's order, so a block late in the table and the cartridge (served from the image file)
// cost more than RDRAM.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "machine/memory_map.h"
#include "shell/rom_image.h"

namespace {

constexpr uint32_t bytes_per_iteration = 64;

struct block_case {
    const char* name;
    uint32_t first; // a virtual address, as the program uses it
    uint32_t size;  // bytes read round-robin from first on
};

// RDRAM comes first in the map, SP DMEM holds the boot code, the SI registers are the last
// block tested before the cartridge domain.
constexpr block_case block_cases[] = {
    {"rdram", 0xA0001000u, 4096},
    {"sp_dmem", 0xA4000000u, 4096},
    {"si_regs", 0xA4800000u, 28},
    {"cartridge", 0xB0000000u, 8192},
};

// An image of 8 KB for the cartridge reads, removed when the program ends.
struct bench_image {
    std::string path;
    bench_image() {
        char pattern[] = "/tmp/mivora-bench-XXXXXX";
        int fd = mkstemp(pattern);
        path = pattern;
        static uint8_t bytes[8192];
        bytes[0] = 0x80;
        bytes[1] = 0x37;
        for (uint32_t i = 2; i < sizeof bytes; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        if (fd < 0 || write(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) std::abort();
        close(fd);
    }
    ~bench_image() { std::remove(path.c_str()); }
};

void phys_read_byte_in_block(benchmark::State& state, const block_case& block) {
    static bench_image image;
    if (open_rom_image(image.path.c_str()) != nullptr) {
        state.SkipWithError("cannot open the bench image");
        return;
    }
    run_flag = 1;
    uint32_t offset = 0;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < bytes_per_iteration; ++i) {
            sum += phys_read_byte(block.first + offset);
            offset = offset + 1 == block.size ? 0 : offset + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (run_flag != 1) state.SkipWithError("a read was refused");
    close_rom_image();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * bytes_per_iteration);
    // Seconds per byte (a rate, inverted); scripts/bench shows it in nanoseconds.
    state.counters["per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bytes_per_iteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const int registered = [] {
    for (const block_case& block : block_cases)
        benchmark::RegisterBenchmark((std::string("phys_read_byte/") + block.name).c_str(),
                                     phys_read_byte_in_block, block);
    return 0;
}();

} // namespace
