// The simplest and most often run cases, inline and reading the split word they are given: a
// fast run's switch (console_run.cpp) runs them straight from the decoded word, and the
// dispatch tables' cases are these same bodies given decoded_instr (integer.cpp, control.cpp,
// load_store.cpp).
#pragma once
#include <cstdint>

#include "machine/console/console_bus.h"
#include "machine/console/console_cases.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/console/translation_window.h"

namespace console_model {

// The simple cases by number, kept in the decoded word (dispatch.cpp finds it); not_simple goes
// through the tables.
enum simple_kind : uint8_t {
    not_simple,
    simple_sll,
    simple_srl,
    simple_sra,
    simple_addu,
    simple_subu,
    simple_and,
    simple_or,
    simple_xor,
    simple_nor,
    simple_slt,
    simple_sltu,
    simple_addiu,
    simple_slti,
    simple_sltiu,
    simple_andi,
    simple_ori,
    simple_xori,
    simple_lui,
    simple_beq,
    simple_bne,
    simple_blez,
    simple_bgtz,
    simple_beql,
    simple_bnel,
    simple_bltz,
    simple_bgez,
    simple_j,
    simple_jal,
    simple_jr,
    simple_lb,
    simple_lbu,
    simple_lh,
    simple_lhu,
    simple_lw,
    simple_ld,
    simple_sb,
    simple_sh,
    simple_sw,
    simple_sd,
};

inline int64_t signed_gpr(unsigned n) {
    return static_cast<int64_t>(gpr(n));
}

inline int write_rd(const instruction_fields& f, uint64_t value) {
    cpu_state.gpr[f.rd] = value;
    return next_instruction();
}
inline int write_rt(const instruction_fields& f, uint64_t value) {
    cpu_state.gpr[f.rt] = value;
    return next_instruction();
}
inline int write_rd_32(const instruction_fields& f, uint32_t value) {
    return write_rd(f, sign_extend_32(value));
}

// count is 0..63.
inline uint64_t shift_right_arithmetic(uint64_t value, unsigned count) {
    return static_cast<uint64_t>(static_cast<int64_t>(value) >> count);
}

// ---- Integer arithmetic and logic ----

// SRA shifts all 64 bits of rt and keeps the low word, as the VR4300 does, so bits of the high
// half come in when rt is not a sign-extended word.
inline int sll_case(const instruction_fields& f) {
    return write_rd_32(f, gpr_low(f.rt) << f.sa);
}
inline int srl_case(const instruction_fields& f) {
    return write_rd_32(f, gpr_low(f.rt) >> f.sa);
}
inline int sra_case(const instruction_fields& f) {
    return write_rd_32(f, low_half(shift_right_arithmetic(gpr(f.rt), f.sa)));
}
inline int addu_case(const instruction_fields& f) {
    return write_rd_32(f, gpr_low(f.rs) + gpr_low(f.rt));
}
inline int addiu_case(const instruction_fields& f) {
    return write_rt(f, sign_extend_32(gpr_low(f.rs) + low_half(sign_extend_16(f.immediate))));
}
inline int subu_case(const instruction_fields& f) {
    return write_rd_32(f, gpr_low(f.rs) - gpr_low(f.rt));
}
inline int slt_case(const instruction_fields& f) {
    return write_rd(f, signed_gpr(f.rs) < signed_gpr(f.rt) ? 1 : 0);
}
inline int sltu_case(const instruction_fields& f) {
    return write_rd(f, gpr(f.rs) < gpr(f.rt) ? 1 : 0);
}
inline int slti_case(const instruction_fields& f) {
    return write_rt(f, signed_gpr(f.rs) < static_cast<int64_t>(sign_extend_16(f.immediate)) ? 1 : 0);
}
// The immediate is sign-extended, then compared as unsigned.
inline int sltiu_case(const instruction_fields& f) {
    return write_rt(f, gpr(f.rs) < sign_extend_16(f.immediate) ? 1 : 0);
}
inline int and_case(const instruction_fields& f) {
    return write_rd(f, gpr(f.rs) & gpr(f.rt));
}
inline int or_case(const instruction_fields& f) {
    return write_rd(f, gpr(f.rs) | gpr(f.rt));
}
inline int xor_case(const instruction_fields& f) {
    return write_rd(f, gpr(f.rs) ^ gpr(f.rt));
}
inline int nor_case(const instruction_fields& f) {
    return write_rd(f, ~(gpr(f.rs) | gpr(f.rt)));
}
// The logical immediates are zero-extended.
inline int andi_case(const instruction_fields& f) {
    return write_rt(f, gpr(f.rs) & f.immediate);
}
inline int ori_case(const instruction_fields& f) {
    return write_rt(f, gpr(f.rs) | f.immediate);
}
inline int xori_case(const instruction_fields& f) {
    return write_rt(f, gpr(f.rs) ^ f.immediate);
}
inline int lui_case(const instruction_fields& f) {
    return write_rt(f, sign_extend_32(uint32_t{f.immediate} << 16));
}

// ---- Branches and jumps ----

// Sets a delay slot up: the next sequential word runs next, then execution goes on at
// continuation (its own advance of 4 lands there).
inline void set_up_delay_slot(uint32_t continuation) {
    cpu_state.delay_slot_pc = cpu_state.pc + 4;
    cpu_state.delay_slot_pending = 1;
    cpu_state.pc = continuation - 4;
    console_pass.slot_set = 1;
}

inline uint32_t branch_target(const instruction_fields& f) {
    return console_pass.here + 4 + (low_half(sign_extend_16(f.immediate)) << 2);
}

inline uint64_t link_address() {
    return sign_extend_32(console_pass.here + 8);
}

// Not taken, the delay slot still runs (an exception there still reports BD), then the word
// after it: pc + 8 is the continuation, also for a branch that is itself in a delay slot.
inline int branch(const instruction_fields& f, bool taken) {
    set_up_delay_slot(taken ? branch_target(f) : cpu_state.pc + 8);
    return no_exception;
}

// Not taken, a branch-likely annuls its delay slot: execution skips it.
inline int branch_likely(const instruction_fields& f, bool taken) {
    if (taken) {
        set_up_delay_slot(branch_target(f));
        return no_exception;
    }
    cpu_state.pc += 8;
    return no_exception;
}

// Leaves the current instruction for a 64-bit address: the low half if the pc can hold it, and
// an address error on the fetch there if it cannot.
inline uint32_t jump_address(uint64_t target) {
    target = mode_address(target);
    console_cpu.wide_target_pending = target != sign_extend_32(low_half(target));
    console_cpu.wide_target = target;
    return low_half(target);
}

inline int beq_case(const instruction_fields& f) {
    return branch(f, gpr(f.rs) == gpr(f.rt));
}
inline int bne_case(const instruction_fields& f) {
    return branch(f, gpr(f.rs) != gpr(f.rt));
}
inline int blez_case(const instruction_fields& f) {
    return branch(f, signed_gpr(f.rs) <= 0);
}
inline int bgtz_case(const instruction_fields& f) {
    return branch(f, signed_gpr(f.rs) > 0);
}
inline int beql_case(const instruction_fields& f) {
    return branch_likely(f, gpr(f.rs) == gpr(f.rt));
}
inline int bnel_case(const instruction_fields& f) {
    return branch_likely(f, gpr(f.rs) != gpr(f.rt));
}
inline int bltz_case(const instruction_fields& f) {
    return branch(f, signed_gpr(f.rs) < 0);
}
inline int bgez_case(const instruction_fields& f) {
    return branch(f, signed_gpr(f.rs) >= 0);
}
// The 256 MB region is the delay slot's, not the jump's own.
inline int j_case(const instruction_fields& f) {
    set_up_delay_slot(((console_pass.here + 4) & 0xF0000000u) | (f.target << 2));
    return no_exception;
}
inline int jal_case(const instruction_fields& f) {
    cpu_state.gpr[31] = link_address();
    return j_case(f);
}
inline int jr_case(const instruction_fields& f) {
    set_up_delay_slot(jump_address(gpr(f.rs)));
    return no_exception;
}

// ---- Aligned loads and stores ----

// The effective address; r0 as 0 also for a debugger's question before the word runs, whatever
// its slot holds.
inline uint64_t effective_address(const instruction_fields& f) {
    uint64_t base = f.rs == 0 ? 0 : cpu_state.gpr[f.rs];
    return mode_address(base + sign_extend_16(f.immediate));
}

// The access's bytes in a fast run's window, recorded for the debugger; nullptr outside it.
inline uint8_t* through_trusted(const trusted_window& window, access_direction direction, uint8_t size,
                                uint64_t first) {
    uint64_t offset = first - window.first;
    if (offset >= window.size) [[unlikely]]
        return nullptr;
    console_cpu.last_data_access = {direction, size, first};
    return window.host + offset;
}

[[gnu::always_inline]] inline void store_into(uint8_t* host, uint64_t value, unsigned size) {
    store_big_endian(host, value, size);
    mark_touched(host);
    mark_touched(host + size - 1);
}

// The whole path of every load and store (load_store.cpp): alignment, translation, the watch
// and the bus.
int load_bytes(const instruction_fields& f, uint64_t* value);
int store_bytes(const instruction_fields& f, uint64_t value);

// An aligned access of `width` bytes in a fast run's window moves its bytes here; any other
// goes the whole path, which raises the address error of a misaligned one.
template <uint8_t width> inline int load_aligned(const instruction_fields& f, uint64_t* value) {
    uint64_t address = effective_address(f);
    if ((address & (width - 1)) == 0) {
        if (const uint8_t* bytes = through_trusted(trusted_windows.load, reads, width, address)) {
            *value = load_big_endian(bytes, width);
            return no_exception;
        }
    }
    return load_bytes(f, value);
}
template <uint8_t width> inline int store_aligned(const instruction_fields& f, uint64_t value) {
    uint64_t address = effective_address(f);
    if ((address & (width - 1)) == 0) {
        if (uint8_t* bytes = through_trusted(trusted_windows.store, writes, width, address)) {
            store_into(bytes, value, width);
            return no_exception;
        }
    }
    return store_bytes(f, value);
}

inline int lb_case(const instruction_fields& f) {
    uint64_t value = 0;
    if (int code = load_aligned<1>(f, &value); code != no_exception) return code;
    return write_rt(f, sign_extend_8(static_cast<uint32_t>(value)));
}
inline int lbu_case(const instruction_fields& f) {
    uint64_t value = 0;
    if (int code = load_aligned<1>(f, &value); code != no_exception) return code;
    return write_rt(f, value);
}
inline int lh_case(const instruction_fields& f) {
    uint64_t value = 0;
    if (int code = load_aligned<2>(f, &value); code != no_exception) return code;
    return write_rt(f, sign_extend_16(static_cast<uint32_t>(value)));
}
inline int lhu_case(const instruction_fields& f) {
    uint64_t value = 0;
    if (int code = load_aligned<2>(f, &value); code != no_exception) return code;
    return write_rt(f, value);
}
inline int lw_case(const instruction_fields& f) {
    uint64_t value = 0;
    if (int code = load_aligned<4>(f, &value); code != no_exception) return code;
    return write_rt(f, sign_extend_32(static_cast<uint32_t>(value)));
}
inline int ld_case(const instruction_fields& f) {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    uint64_t value = 0;
    if (int code = load_aligned<8>(f, &value); code != no_exception) return code;
    return write_rt(f, value);
}

inline int stored(int code) {
    return code != no_exception ? code : next_instruction();
}
// The bus takes the low bytes of the value, as many as the store moves.
inline int sb_case(const instruction_fields& f) {
    return stored(store_aligned<1>(f, gpr(f.rt)));
}
inline int sh_case(const instruction_fields& f) {
    return stored(store_aligned<2>(f, gpr(f.rt)));
}
inline int sw_case(const instruction_fields& f) {
    return stored(store_aligned<4>(f, gpr(f.rt)));
}
inline int sd_case(const instruction_fields& f) {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    return stored(store_aligned<8>(f, gpr(f.rt)));
}

} // namespace console_model

namespace console_model {

// The word's case: a simple one straight from the split word, any other through its table cell,
// which reads decoded_instr. Always inline: left a call of its own, the switch cost about what
// the table's indirect call does.
[[gnu::always_inline]] inline int run_decoded_word(const decoded_word& decoded) {
    const instruction_fields& f = decoded.fields;
    switch (decoded.simple) {
    case simple_sll:
        return sll_case(f);
    case simple_srl:
        return srl_case(f);
    case simple_sra:
        return sra_case(f);
    case simple_addu:
        return addu_case(f);
    case simple_subu:
        return subu_case(f);
    case simple_and:
        return and_case(f);
    case simple_or:
        return or_case(f);
    case simple_xor:
        return xor_case(f);
    case simple_nor:
        return nor_case(f);
    case simple_slt:
        return slt_case(f);
    case simple_sltu:
        return sltu_case(f);
    case simple_addiu:
        return addiu_case(f);
    case simple_slti:
        return slti_case(f);
    case simple_sltiu:
        return sltiu_case(f);
    case simple_andi:
        return andi_case(f);
    case simple_ori:
        return ori_case(f);
    case simple_xori:
        return xori_case(f);
    case simple_lui:
        return lui_case(f);
    case simple_beq:
        return beq_case(f);
    case simple_bne:
        return bne_case(f);
    case simple_blez:
        return blez_case(f);
    case simple_bgtz:
        return bgtz_case(f);
    case simple_beql:
        return beql_case(f);
    case simple_bnel:
        return bnel_case(f);
    case simple_bltz:
        return bltz_case(f);
    case simple_bgez:
        return bgez_case(f);
    case simple_j:
        return j_case(f);
    case simple_jal:
        return jal_case(f);
    case simple_jr:
        return jr_case(f);
    case simple_lb:
        return lb_case(f);
    case simple_lbu:
        return lbu_case(f);
    case simple_lh:
        return lh_case(f);
    case simple_lhu:
        return lhu_case(f);
    case simple_lw:
        return lw_case(f);
    case simple_ld:
        return ld_case(f);
    case simple_sb:
        return sb_case(f);
    case simple_sh:
        return sh_case(f);
    case simple_sw:
        return sw_case(f);
    case simple_sd:
        return sd_case(f);
    case not_simple:
        break;
    }
    decoded_instr = f;
    return decoded.perform();
}

} // namespace console_model
