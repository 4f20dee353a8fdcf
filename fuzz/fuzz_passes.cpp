#include "fuzz_passes.h"

#include <cstdint>
#include <cstring>

#include "fuzz_machine.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"

namespace {

// Whether the recorded name holds its terminator within the buffer. The name a pass noted is
// looked at where it lies, not copied into the buffer first: the copy and a search through the
// library cost more than the pass. Twelve bytes as two loads, each tested for a zero byte at once;
// all twelve are read, so that AddressSanitizer holds every name to the buffer's size.
bool twelve_bytes_terminated(const char* name) {
    static_assert(mnemonic_buffer_size == 12);
    // One copy of all twelve, which the compiler splits into the two loads itself.
    struct {
        uint64_t first;
        uint32_t last;
    } bytes;
    std::memcpy(&bytes, name, 12);
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    bool zero_in_first = ((bytes.first - ones) & ~bytes.first & highs) != 0;
    bool zero_in_last = ((bytes.last - uint32_t(ones)) & ~bytes.last & uint32_t(highs)) != 0;
    return zero_in_first | zero_in_last;
}

// Every name lies at an 8-byte boundary (the tables' cells, the buffer, and the sanitizer's own
// placing of each global), and two loads known to be aligned are two checks of the shadow memory
// where loads of unknown alignment are four, one at each end. Any other address is read as well.
bool name_terminated(const char* name) {
    if ((reinterpret_cast<uintptr_t>(name) & 7) == 0) [[likely]]
        return twelve_bytes_terminated(static_cast<const char*>(__builtin_assume_aligned(name, 8)));
    return twelve_bytes_terminated(name);
}

// The first rule a pass broke, as its message; taken only when a pass's flags say it may have
// broken one. MTC0 may write Count itself; every other instruction leaves it to the pass's one.
[[gnu::cold]] void check_rules(int result, const char* name, uint64_t count, uint64_t count_after) {
    if (static_cast<unsigned>(result + 1) > 2)
        fuzz_failure("step result %d for %08X", result, decoded_instr.word);
    if (!name_terminated(name)) fuzz_failure("unterminated name after %08X", decoded_instr.word);
    bool writes_count = decoded_instr.op == 16 && decoded_instr.rd == cop0_count_register;
    if (!writes_count && count_after != count + 1)
        fuzz_failure("Count moved by other than one for %08X", decoded_instr.word);
}

} // namespace

// Flattened: the pass's halves and their helpers in pass.h are inlined into the loop, rather
// than reached through calls that each carry the instrumentation of a function's entry. The
// passes run and the last report stay in registers until the end, and so does Count as the last
// pass left it: kept in the returned object, each pass stored them to the stack, every store
// checked by AddressSanitizer. The rules are worked out as flags and joined without a branch
// between them: one branch a pass, and one counter of coverage where each rule had its own,
// none of which told the fuzzer anything the passes' own edges do not; the word's fields are
// looked at only when Count did not move by one.
[[gnu::flatten]] fuzz_run run_fuzz_passes(unsigned most_passes) {
    unsigned passes = 0;
    pass_report last = {};
    uint64_t count = cpu_state.cop0[cop0_count_register];
    while (passes < most_passes && run_flag == 1) {
        last = run_pass(check_none);
        ++passes;
        int result = last.step_result;
        const char* name = mnemonic_buffer.noted ? mnemonic_buffer.noted : mnemonic_buffer.text;
        uint64_t count_after = cpu_state.cop0[cop0_count_register];
        // -1, 0 or 1 in one comparison. Count moved by other than one is looked at further there:
        // an MTC0 to Count is allowed to.
        bool broken =
            (static_cast<unsigned>(result + 1) > 2) | !name_terminated(name) | (count_after != count + 1);
        if (broken) [[unlikely]]
            check_rules(result, name, count, count_after);
        count = count_after;
        if (result == step_not_carried_out) break;
    }
    return {passes, last};
}
