#include "fuzz_passes.h"

#include <cstring>

#include "fuzz_machine.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"

namespace {

// Whether the recorded name holds its terminator within the buffer. The name a pass noted is
// looked at where it lies, not copied into the buffer first: the copy and a search through the
// library cost more than the pass. Twelve bytes as two loads, each tested for a zero byte at once.
bool name_terminated(const char* name) {
    static_assert(mnemonic_buffer_size == 12);
    uint64_t first;
    uint32_t last;
    std::memcpy(&first, name, 8);
    std::memcpy(&last, name + 8, 4);
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    bool zero_in_first = ((first - ones) & ~first & highs) != 0;
    bool zero_in_last = ((last - uint32_t(ones)) & ~last & uint32_t(highs)) != 0;
    return zero_in_first || zero_in_last;
}

} // namespace

// Flattened: the pass's halves and their helpers in pass.h are inlined into the loop, rather
// than reached through calls that each carry the instrumentation of a function's entry.
[[gnu::flatten]] fuzz_run run_fuzz_passes(unsigned most_passes) {
    fuzz_run run = {0, {}};
    while (run.passes < most_passes && run_flag == 1) {
        uint64_t count_before = cpu_state.cop0[cop0_count_register];
        run.last = run_pass(check_none);
        ++run.passes;
        int result = run.last.step_result;
        if (result < -1 || result > 1) fuzz_failure("step result %d for %08X", result, decoded_instr.word);
        const char* name = mnemonic_buffer.noted ? mnemonic_buffer.noted : mnemonic_buffer.text;
        if (!name_terminated(name)) fuzz_failure("unterminated name after %08X", decoded_instr.word);
        // MTC0 may write Count itself; every other instruction leaves it to the pass's one.
        bool writes_count = decoded_instr.op == 16 && decoded_instr.rd == cop0_count_register;
        if (!writes_count && cpu_state.cop0[cop0_count_register] != count_before + 1)
            fuzz_failure("Count moved by other than one for %08X", decoded_instr.word);
        if (result == step_not_carried_out) break;
    }
    return run;
}
