// Coprocessor and system instructions: the move to coprocessor 0, the absolute value of the
// floating-point unit, and the cases that hand control back to the user.
#include "machine/instruction_groups.h"

// All 64 bits, where the R4300i would move 32.
int op_mtc0() {
    cpu_state.cop0[decoded_instr.rd] = cpu_state.gpr[decoded_instr.rt];
    return next_instruction();
}

// ABS.S and ABS.D alike treat the whole register as a double (fs in rd, fd in sa). The absolute
// value of a double is its pattern with the sign bit cleared, which leaves a NaN a NaN.
int op_abs() {
    cpu_state.fpr[decoded_instr.sa] = cpu_state.fpr[decoded_instr.rd] & ~(uint64_t{1} << 63);
    return next_instruction();
}

// CACHE, SYNC and ABS with a format other than S or D: no cache, no pipeline, nothing to do.
int op_ignored() {
    return next_instruction();
}

// BREAK: the word itself is the breakpoint; the run goes on after it.
int op_breakpoint() {
    return next_instruction(step_breakpoint);
}

// SYSCALL, the traps (whose conditions are never evaluated), LH, LDL, LDR and every encoding
// without a case: recognised, not carried out, and pc is already past them for the message.
int op_not_carried_out() {
    return next_instruction(step_not_carried_out);
}
