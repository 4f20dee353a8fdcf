#include "fuzz_passes.h"

#include <algorithm>

#include "fuzz_machine.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"

fuzz_run run_fuzz_passes(unsigned most_passes) {
    fuzz_run run = {0, {}};
    while (run.passes < most_passes && run_flag == 1) {
        uint64_t count_before = cpu_state.cop0[cop0_count_register];
        run.last = run_pass(check_none);
        ++run.passes;
        int result = run.last.step_result;
        if (result < -1 || result > 1) fuzz_failure("step result %d for %08X", result, decoded_instr.word);
        // Searched in place: a library call here would cost more than the pass.
        const char* name = mnemonic_buffer;
        if (std::find(name, name + mnemonic_buffer_size, '\0') == name + mnemonic_buffer_size)
            fuzz_failure("unterminated name after %08X", decoded_instr.word);
        // MTC0 may write Count itself; every other instruction leaves it to the pass's one.
        bool writes_count = decoded_instr.op == 16 && decoded_instr.rd == cop0_count_register;
        if (!writes_count && cpu_state.cop0[cop0_count_register] != count_before + 1)
            fuzz_failure("Count moved by other than one for %08X", decoded_instr.word);
        if (result == step_not_carried_out) break;
    }
    return run;
}
