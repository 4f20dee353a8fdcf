// Branches, jumps, traps and the system calls. A branch records where its delay slot lies and
// raises the flag; the execute half runs that word next, and its own advance of 4 lands on the
// continuation. Targets and links are taken from the instruction's own address, so a branch in a
// delay slot behaves as the pipeline runs it: the first branch's target becomes its delay slot.
#include <cstdint>

#include "machine/console/console_cases.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/console/simple_cases.h"

namespace console_model {

namespace {

int64_t rs_signed() {
    return signed_gpr(decoded_instr.rs);
}
int64_t rt_signed() {
    return signed_gpr(decoded_instr.rt);
}

int conditional(bool taken, bool likely) {
    return likely ? branch_likely(decoded_instr, taken) : branch(decoded_instr, taken);
}

// The condition is read before the link is written, so rs = ra compares the old value.
int branch_and_link(bool taken, bool likely) {
    cpu_state.gpr[31] = link_address();
    return conditional(taken, likely);
}

int trap_if(bool condition) {
    if (condition) return exception_code::trap;
    return next_instruction();
}

uint64_t immediate_signed() {
    return sign_extend_16(decoded_instr.immediate);
}

} // namespace

int conditional_branch(bool taken, bool likely) {
    return conditional(taken, likely);
}

int op_j() {
    return j_case(decoded_instr);
}
int op_jal() {
    return jal_case(decoded_instr);
}
int op_jr() {
    return jr_case(decoded_instr);
}
// The target is read before the link is written, so rd = rs jumps to the old value.
int op_jalr() {
    uint64_t target = gpr(decoded_instr.rs);
    cpu_state.gpr[decoded_instr.rd] = link_address();
    set_up_delay_slot(jump_address(target));
    return no_exception;
}

int op_beq() {
    return beq_case(decoded_instr);
}
int op_bne() {
    return bne_case(decoded_instr);
}
int op_blez() {
    return blez_case(decoded_instr);
}
int op_bgtz() {
    return bgtz_case(decoded_instr);
}
int op_beql() {
    return beql_case(decoded_instr);
}
int op_bnel() {
    return bnel_case(decoded_instr);
}
int op_blezl() {
    return branch_likely(decoded_instr, rs_signed() <= 0);
}
int op_bgtzl() {
    return branch_likely(decoded_instr, rs_signed() > 0);
}
int op_bltz() {
    return bltz_case(decoded_instr);
}
int op_bgez() {
    return bgez_case(decoded_instr);
}
int op_bltzl() {
    return branch_likely(decoded_instr, rs_signed() < 0);
}
int op_bgezl() {
    return branch_likely(decoded_instr, rs_signed() >= 0);
}
// The link is written whether or not the branch is taken.
int op_bltzal() {
    return branch_and_link(rs_signed() < 0, false);
}
int op_bgezal() {
    return branch_and_link(rs_signed() >= 0, false);
}
int op_bltzall() {
    return branch_and_link(rs_signed() < 0, true);
}
int op_bgezall() {
    return branch_and_link(rs_signed() >= 0, true);
}

int op_tge() {
    return trap_if(rs_signed() >= rt_signed());
}
int op_tgeu() {
    return trap_if(gpr(decoded_instr.rs) >= gpr(decoded_instr.rt));
}
int op_tlt() {
    return trap_if(rs_signed() < rt_signed());
}
int op_tltu() {
    return trap_if(gpr(decoded_instr.rs) < gpr(decoded_instr.rt));
}
int op_teq() {
    return trap_if(gpr(decoded_instr.rs) == gpr(decoded_instr.rt));
}
int op_tne() {
    return trap_if(gpr(decoded_instr.rs) != gpr(decoded_instr.rt));
}
// The immediate is sign-extended; the unsigned forms then compare it as unsigned.
int op_tgei() {
    return trap_if(rs_signed() >= static_cast<int64_t>(immediate_signed()));
}
int op_tgeiu() {
    return trap_if(gpr(decoded_instr.rs) >= immediate_signed());
}
int op_tlti() {
    return trap_if(rs_signed() < static_cast<int64_t>(immediate_signed()));
}
int op_tltiu() {
    return trap_if(gpr(decoded_instr.rs) < immediate_signed());
}
int op_teqi() {
    return trap_if(gpr(decoded_instr.rs) == immediate_signed());
}
int op_tnei() {
    return trap_if(gpr(decoded_instr.rs) != immediate_signed());
}

int op_syscall() {
    return exception_code::syscall;
}
int op_break() {
    return exception_code::breakpoint;
}
// One processor, no write buffer to drain: nothing to wait for.
int op_sync() {
    return next_instruction();
}

} // namespace console_model
