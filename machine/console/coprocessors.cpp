// The coprocessor instructions: COP0's moves, TLB operations and ERET; COP1's moves, branches
// and operations (the operations themselves are the FPU's); and COP2, which the VR4300 lacks.
#include <cstdint>

#include "machine/console/console_cases.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/console/fpu.h"
#include "machine/console/simple_cases.h"

namespace console_model {

namespace {

// FCR0: implementation 0x0A, revision 0x00.
constexpr uint32_t fpu_implementation_revision = 0x00000A00u;
constexpr unsigned fcr_implementation = 0;
constexpr unsigned fcr_control_status = 31;
constexpr uint32_t fcr31_condition = 1u << 23;

int write_rt(uint64_t value) {
    cpu_state.gpr[decoded_instr.rt] = value;
    return next_instruction();
}

bool fpu_mode_64() {
    return (status_register() & status_bits::fr) != 0;
}

bool fpu_condition() {
    return (console_cpu.fcr31 & fcr31_condition) != 0;
}

// An FPU exception still leaves FCR31 as the unit wrote it (the handler reads its cause bits),
// but only once it is taken: a stop before it changes nothing.
int fpu_result(int status, uint32_t fcr31) {
    if (status == fpu_reserved) return reserved_instruction();
    if (status == fpu_exception) {
        console_pass.sets_fcr31 = 1;
        console_pass.fcr31_taken = fcr31;
        return exception_code::floating_point;
    }
    console_cpu.fcr31 = fcr31;
    return next_instruction();
}

} // namespace

int op_mfc0() {
    return write_rt(sign_extend_32(low_half(read_cop0(decoded_instr.rd))));
}
int op_dmfc0() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    return write_rt(read_cop0(decoded_instr.rd));
}
int op_mtc0() {
    write_cop0(decoded_instr.rd, sign_extend_32(gpr_low(decoded_instr.rt)));
    return next_instruction();
}
int op_dmtc0() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    write_cop0(decoded_instr.rd, gpr(decoded_instr.rt));
    return next_instruction();
}

int op_tlbr() {
    tlb_read();
    return next_instruction();
}
int op_tlbwi() {
    tlb_write_indexed();
    return next_instruction();
}
int op_tlbwr() {
    tlb_write_random();
    return next_instruction();
}
int op_tlbp() {
    tlb_probe();
    return next_instruction();
}

// Back to ErrorEPC when ERL is set, else to EPC; no delay slot, and SC fails after it.
int op_eret() {
    uint64_t& status = cpu_state.cop0[cop0_reg::status];
    uint64_t target = 0;
    if (status & status_bits::erl) {
        target = cpu_state.cop0[cop0_reg::error_epc];
        status &= ~uint64_t{status_bits::erl};
    } else {
        target = cpu_state.cop0[cop0_reg::epc];
        status &= ~uint64_t{status_bits::exl};
    }
    console_cpu.ll_bit = 0;
    // The mode the target is used in is the one ERET returns to.
    cpu_state.pc = jump_address(target);
    cpu_state.delay_slot_pending = 0;
    return no_exception;
}

int op_mfc1() {
    return write_rt(sign_extend_32(fpr_read_single(cpu_state.fpr, decoded_instr.rd, fpu_mode_64())));
}
int op_dmfc1() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    return write_rt(fpr_read_double(cpu_state.fpr, decoded_instr.rd, fpu_mode_64()));
}
int op_mtc1() {
    fpr_write_single(cpu_state.fpr, decoded_instr.rd, gpr_low(decoded_instr.rt), fpu_mode_64());
    return next_instruction();
}
int op_dmtc1() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    fpr_write_double(cpu_state.fpr, decoded_instr.rd, gpr(decoded_instr.rt), fpu_mode_64());
    return next_instruction();
}

// FCR0 and FCR31 are the only control registers; the other numbers read 0 and ignore writes.
int op_cfc1() {
    uint32_t value = 0;
    if (decoded_instr.rd == fcr_implementation) value = fpu_implementation_revision;
    if (decoded_instr.rd == fcr_control_status) value = console_cpu.fcr31;
    return write_rt(sign_extend_32(value));
}
int op_ctc1() {
    if (decoded_instr.rd != fcr_control_status) return next_instruction();
    uint32_t fcr31 = console_cpu.fcr31;
    int status = fpu_write_fcr31(gpr_low(decoded_instr.rt), &fcr31);
    return fpu_result(status, fcr31);
}

int op_bc1f() {
    return conditional_branch(!fpu_condition(), false);
}
int op_bc1t() {
    return conditional_branch(fpu_condition(), false);
}
int op_bc1fl() {
    return conditional_branch(!fpu_condition(), true);
}
int op_bc1tl() {
    return conditional_branch(fpu_condition(), true);
}

int op_cop1_operation() {
    uint32_t fcr31 = console_cpu.fcr31;
    int status = fpu_operate(decoded_instr.word, cpu_state.fpr, &fcr31, fpu_mode_64());
    return fpu_result(status, fcr31);
}

// No coprocessor 2 answers: unusable while CU2 is clear, reserved when it is set.
int op_cop2() {
    if (!(status_register() & status_bits::cu2)) return coprocessor_unusable(2);
    return reserved_instruction();
}

int op_reserved() {
    return reserved_instruction();
}

} // namespace console_model
