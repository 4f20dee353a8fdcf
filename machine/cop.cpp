// Coprocessor and system instructions: the move to coprocessor 0, the absolute value of the
// floating-point unit, and the cases that hand control back to the user.
#include "machine/instruction_groups.h"

// All 64 bits, where the R4300i would move 32.
int op_mtc0(uint32_t word) {
    cpu_state.cop0[word_rd(word)] = cpu_state.gpr[word_rt(word)];
    return next_instruction();
}

// ABS.S and ABS.D alike treat the whole register as a double (fs in rd, fd in sa). The absolute
// value of a double is its pattern with the sign bit cleared, which leaves a NaN a NaN.
int op_abs(uint32_t word) {
    cpu_state.fpr[word_sa(word)] = cpu_state.fpr[word_rd(word)] & ~(uint64_t{1} << 63);
    return next_instruction();
}

// BREAK: the word itself is the breakpoint; the run goes on after it.
int op_breakpoint(uint32_t) {
    return next_instruction(step_breakpoint);
}

// SYSCALL, the traps (whose conditions are never evaluated), LH, LDL, LDR and every encoding
// without a case: recognised, not carried out, and pc is already past them for the message.
int op_not_carried_out(uint32_t) {
    return next_instruction(step_not_carried_out);
}
