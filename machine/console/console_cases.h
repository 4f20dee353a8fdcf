// The console model's instruction cases, one source per instruction group, and what they share.
// Each case reads decoded_instr, and either raises an exception before changing anything (it
// returns the ExcCode, with the fault's details in console_pass) or carries the instruction out
// and returns no_exception.
#pragma once
#include <cstdint>

#include "machine/console/console_cop0.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"

// The boot model has cases of the same names; these are the console's.
namespace console_model {

constexpr int no_exception = -1;
// Not an exception: an access a fast run leaves to a whole pass (console_run.cpp). Like an
// exception it is returned before anything has changed.
constexpr int leave_fast_run = -2;

using console_case = int (*)();

// The instruction of this pass and the details of the exception it raises.
struct console_pass_state {
    uint32_t here;         // the instruction's own address
    int in_slot;           // it is a delay slot's
    int slot_set;          // a branch or jump of this pass has set up a delay slot
    uint64_t bad_vaddr;    // address and TLB faults: BadVAddr
    int fills_tlb_context; // TLB faults: EntryHi takes the address too
    int refill;            // a TLB miss
    uint8_t coprocessor;   // coprocessor unusable: Cause.CE
    int epc_is_bad_vaddr;  // an unrepresentable jump target: EPC is the whole address
    int sets_fcr31;        // a floating-point exception: FCR31 takes fcr31_taken when it is taken
    uint32_t fcr31_taken;
};
extern console_pass_state console_pass;

// The value of a register; writes go to the array and r0 is cleared after every pass.
inline uint64_t gpr(unsigned n) {
    return cpu_state.gpr[n];
}
inline uint32_t gpr_low(unsigned n) {
    return low_half(cpu_state.gpr[n]);
}

// Every case that neither branches nor faults ends here.
inline int next_instruction() {
    cpu_state.pc += 4;
    return no_exception;
}

inline int coprocessor_unusable(uint8_t coprocessor) {
    console_pass.coprocessor = coprocessor;
    return exception_code::coprocessor_unusable;
}
inline int reserved_instruction() {
    return exception_code::reserved_instruction;
}

// A conditional branch: not taken, the delay slot still runs, unless the branch is a likely
// one, which then annuls it. Setting a slot up and leaving for a 64-bit address are in
// simple_cases.h.
int conditional_branch(bool taken, bool likely);

// Integer arithmetic, logic, shifts, multiply and divide (integer.cpp).
int op_sll();
int op_srl();
int op_sra();
int op_sllv();
int op_srlv();
int op_srav();
int op_mfhi();
int op_mthi();
int op_mflo();
int op_mtlo();
int op_dsllv();
int op_dsrlv();
int op_dsrav();
int op_mult();
int op_multu();
int op_div();
int op_divu();
int op_dmult();
int op_dmultu();
int op_ddiv();
int op_ddivu();
int op_add();
int op_addu();
int op_sub();
int op_subu();
int op_and();
int op_or();
int op_xor();
int op_nor();
int op_slt();
int op_sltu();
int op_dadd();
int op_daddu();
int op_dsub();
int op_dsubu();
int op_dsll();
int op_dsrl();
int op_dsra();
int op_dsll32();
int op_dsrl32();
int op_dsra32();
int op_addi();
int op_addiu();
int op_slti();
int op_sltiu();
int op_andi();
int op_ori();
int op_xori();
int op_lui();
int op_daddi();
int op_daddiu();

// Branches, jumps, traps and the system calls (control.cpp).
int op_j();
int op_jal();
int op_jr();
int op_jalr();
int op_beq();
int op_bne();
int op_blez();
int op_bgtz();
int op_beql();
int op_bnel();
int op_blezl();
int op_bgtzl();
int op_bltz();
int op_bgez();
int op_bltzl();
int op_bgezl();
int op_bltzal();
int op_bgezal();
int op_bltzall();
int op_bgezall();
int op_tge();
int op_tgeu();
int op_tlt();
int op_tltu();
int op_teq();
int op_tne();
int op_tgei();
int op_tgeiu();
int op_tlti();
int op_tltiu();
int op_teqi();
int op_tnei();
int op_syscall();
int op_break();
int op_sync();

// Loads and stores (load_store.cpp).
int op_lb();
int op_lbu();
int op_lh();
int op_lhu();
int op_lw();
int op_lwu();
int op_lwl();
int op_lwr();
int op_ld();
int op_ldl();
int op_ldr();
int op_ll();
int op_lld();
int op_sb();
int op_sh();
int op_sw();
int op_swl();
int op_swr();
int op_sd();
int op_sdl();
int op_sdr();
int op_sc();
int op_scd();
int op_lwc1();
int op_ldc1();
int op_swc1();
int op_sdc1();
int op_cache();

// Coprocessors 0, 1 and 2 (coprocessors.cpp). The COP0 and COP1 cases run after the dispatch
// has found their coprocessor usable.
int op_mfc0();
int op_dmfc0();
int op_mtc0();
int op_dmtc0();
int op_tlbr();
int op_tlbwi();
int op_tlbwr();
int op_tlbp();
int op_eret();
int op_mfc1();
int op_dmfc1();
int op_cfc1();
int op_mtc1();
int op_dmtc1();
int op_ctc1();
int op_bc1f();
int op_bc1t();
int op_bc1fl();
int op_bc1tl();
int op_cop1_operation();
int op_cop2(); // COP2 words and its loads and stores

int op_reserved();

// A word split and its case found, kept by the address it was fetched from for the next time
// the same word is fetched there. The entry holds the word itself and is used only while the
// word fetched is still that word, so a store, a DMA, a debugger's write into code or a new
// translation needs no notice: the address only spreads the words over the entries.
struct decoded_word {
    instruction_fields fields;
    uint8_t deferrable;   // touches no timer, Status or Cause (not COP0): it may run in a fast run
    uint8_t sets_up_slot; // a jump or branch, which a fast run may have to put back
    uint8_t simple;       // a simple_kind: a fast run's switch runs it (simple_cases.h)
    console_case perform;
};
static_assert(sizeof(decoded_word) == 32, "an entry is a power of two, indexed by a shift");
constexpr uint32_t decoded_word_count = 8192; // 32 KB of code without two words on one entry

struct decoded_table {
    decoded_word entries[decoded_word_count];
};
extern decoded_table decoded_words;

inline decoded_word& decoded_word_slot(uint32_t address) {
    return decoded_words.entries[(address >> 2) & (decoded_word_count - 1)];
}
const decoded_word& decode_slow(decoded_word& entry, uint32_t word);
inline const decoded_word& decode_console_word(uint32_t address, uint32_t word) {
    decoded_word& entry = decoded_word_slot(address);
    if (entry.fields.word == word) [[likely]]
        return entry;
    return decode_slow(entry, word);
}

// Decodes decoded_instr.word, fetched from that address, into decoded_instr and runs its case
// (dispatch.cpp).
int run_console_word(uint32_t address);

} // namespace console_model
