// Loads and stores. Every one is described once, as its shape (direction, width, and whether it
// is an aligned access or the left or right end of an unaligned one), and one plan from that
// shape gives the bytes both the case and console_data_access use. An access checks alignment,
// then translation, then the watch registers, all before anything changes; the bytes then move
// big-endian through the console's bus. The register is written after its bytes are read, so a
// base register that is also the destination is used with its old value.
#include <cstdint>

#include "machine/console/console_bus.h"
#include "machine/console/console_cases.h"
#include "machine/console/console_cpu.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/console/fpu.h"
#include "machine/console/simple_cases.h"
#include "machine/console/translation_window.h"
#include "machine/instruction_table.h"

namespace console_model {

namespace {

enum access_form : uint8_t { not_memory, aligned, left_end, right_end };

struct access_shape {
    uint8_t number; // the opcode the row stands at, checked below
    access_direction direction;
    uint8_t width;
    access_form form;
};

// Not a load or store: the cell has no number to check.
constexpr access_shape none = {0xFF, no_access, 0, not_memory};
constexpr access_shape load(uint8_t number, uint8_t width, access_form form = aligned) {
    return {number, reads, width, form};
}
constexpr access_shape store(uint8_t number, uint8_t width, access_form form = aligned) {
    return {number, writes, width, form};
}

namespace op = opcode;

// clang-format off
// Indexed by opcode. COP2's loads and stores never reach memory: the VR4300 has no coprocessor 2,
// and CACHE moves no data.
constexpr access_shape shapes[64] = {
    /* 00 */ none,             none,               none,                        none,                        none,                        none,                         none,                         none,
    /* 08 */ none,             none,               none,                        none,                        none,                        none,                         none,                         none,
    /* 10 */ none,             none,               none,                        none,                        none,                        none,                         none,                         none,
    /* 18 */ none,             none,               load(op::ldl, 8, left_end),  load(op::ldr, 8, right_end), none,                        none,                         none,                         none,
    /* 20 */ load(op::lb, 1),  load(op::lh, 2),    load(op::lwl, 4, left_end),  load(op::lw, 4),             load(op::lbu, 1),            load(op::lhu, 2),             load(op::lwr, 4, right_end),  load(op::lwu, 4),
    /* 28 */ store(op::sb, 1), store(op::sh, 2),   store(op::swl, 4, left_end), store(op::sw, 4),            store(op::sdl, 8, left_end), store(op::sdr, 8, right_end), store(op::swr, 4, right_end), none,
    /* 30 */ load(op::ll, 4),  load(op::lwc1, 4),  none,                        none,                        load(op::lld, 8),            load(op::ldc1, 8),            none,                         load(op::ld, 8),
    /* 38 */ store(op::sc, 4), store(op::swc1, 4), none,                        none,                        store(op::scd, 8),           store(op::sdc1, 8),           none,                         store(op::sd, 8),
};
// clang-format on

constexpr bool shapes_in_place() {
    for (unsigned n = 0; n < 64; ++n)
        if (shapes[n].form != not_memory && shapes[n].number != n) return false;
    return true;
}
static_assert(shapes_in_place(), "every load and store shape sits at its opcode");

struct access_plan {
    access_direction direction;
    uint8_t size;       // the bytes really moved
    uint64_t first;     // the first of them
    uint64_t effective; // the address the instruction computes (BadVAddr on a fault)
    bool misaligned;
};

access_plan plan_access(const instruction_fields& fields) {
    const access_shape& shape = shapes[fields.op];
    if (shape.form == not_memory) return {no_access, 0, 0, 0, false};
    uint64_t effective = effective_address(fields);
    uint8_t offset = static_cast<uint8_t>(effective & (shape.width - 1u));
    switch (shape.form) {
    case left_end:
        return {shape.direction, static_cast<uint8_t>(shape.width - offset), effective, effective, false};
    case right_end:
        return {shape.direction, static_cast<uint8_t>(offset + 1), effective - offset, effective, false};
    default:
        return {shape.direction, shape.width, effective, effective, offset != 0};
    }
}

bool watch_hit(uint32_t physical, access_direction direction) {
    constexpr uint32_t watch_read = 2, watch_write = 1;
    // Not raised inside a handler: the watch would only repeat at once on the handler's own access.
    if (status_register() & (status_bits::exl | status_bits::erl)) return false;
    if (!watch_armed()) return false;
    uint32_t watch_lo = low_half(cpu_state.cop0[cop0_reg::watch_lo]);
    if (!(watch_lo & (direction == reads ? watch_read : watch_write))) return false;
    return (physical >> 3) == (watch_lo >> 3);
}

int address_fault(uint64_t address, int code, int refill) {
    console_pass.bad_vaddr = address;
    console_pass.fills_tlb_context =
        code != exception_code::address_load && code != exception_code::address_store;
    console_pass.refill = refill;
    return code;
}

// Everything that can stop the access, in the VR4300's order; on success the physical address
// of the first byte (and its bytes, where they lie in plain memory: with trusted_only, only
// through a fast run's window), and the access is recorded for the debugger.
int reach(const access_plan& plan, uint32_t* physical, uint8_t** host = nullptr, bool trusted_only = false) {
    bool is_store = plan.direction == writes;
    if (plan.misaligned)
        return address_fault(plan.effective,
                             is_store ? exception_code::address_store : exception_code::address_load, 0);
    // A fast run has found its windows current and the watch unarmed.
    const trusted_window& trusted = is_store ? trusted_windows.store : trusted_windows.load;
    if (uint8_t* bytes = through_trusted(trusted, plan.direction, plan.size, plan.first)) [[likely]] {
        *physical = trusted.physical + static_cast<uint32_t>(bytes - trusted.host);
        if (host) *host = bytes;
        return no_exception;
    }
    if (trusted_windows.running) return leave_fast_run;
    translation_window& window = is_store ? console_windows.store : console_windows.load;
    translation t = translate_through(window, plan.effective, is_store ? translate_store : translate_load);
    if (t.exception >= 0) return address_fault(plan.effective, t.exception, t.refill);
    // The moved bytes lie in the aligned word or doubleword of the effective address: one page.
    *physical = t.physical - static_cast<uint32_t>(plan.effective - plan.first);
    if (watch_hit(*physical, plan.direction)) return exception_code::watch;
    if (host && !trusted_only && window_holds(window, plan.first))
        *host = window.host + (plan.first - window.first);
    console_cpu.last_data_access = {plan.direction, plan.size, plan.first};
    return no_exception;
}

// Reads the instruction's bytes into *value (big-endian, right-aligned).
int load_planned(const instruction_fields& f, uint64_t* value, access_plan* used) {
    access_plan plan = plan_access(f);
    uint32_t physical = 0;
    uint8_t* host = nullptr;
    if (int code = reach(plan, &physical, &host); code != no_exception) return code;
    *value = host ? load_big_endian(host, plan.size) : console_bus_read(physical, plan.size);
    if (used) *used = plan;
    return no_exception;
}

int load_bytes(uint64_t* value, access_plan* used = nullptr) {
    return load_planned(decoded_instr, value, used);
}

int write_rt(uint64_t value) {
    return console_model::write_rt(decoded_instr, value);
}

int done(int code) {
    return stored(code);
}

uint64_t low_bytes_mask(unsigned bytes) {
    return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
}

uint64_t rt_value() {
    return gpr(decoded_instr.rt);
}

bool fpu_mode_64() {
    return (status_register() & status_bits::fr) != 0;
}

// The byte offset of the effective address within its word or doubleword.
unsigned offset_in(unsigned width) {
    return static_cast<unsigned>(plan_access(decoded_instr).effective & (width - 1));
}

// LL and LLD remember the line for SC: LLAddr takes physical address bits 35..4.
int load_linked(uint64_t* value) {
    access_plan plan = plan_access(decoded_instr);
    uint32_t physical = 0;
    if (int code = reach(plan, &physical); code != no_exception) return code;
    *value = console_bus_read(physical, plan.size);
    console_cpu.ll_bit = 1;
    cpu_state.cop0[cop0_reg::ll_addr] = physical >> 4;
    return no_exception;
}

// Faults are raised whatever the LL bit says; the store and the 1 in rt only while it is set.
int store_conditional(uint64_t value) {
    access_plan plan = plan_access(decoded_instr);
    if (!console_cpu.ll_bit) {
        if (plan.misaligned) return address_fault(plan.effective, exception_code::address_store, 0);
        translation t = translate_address(plan.effective, translate_store);
        if (t.exception >= 0) return address_fault(plan.effective, t.exception, t.refill);
        cpu_state.gpr[decoded_instr.rt] = 0;
        return next_instruction();
    }
    int code = store_bytes(decoded_instr, value);
    if (code != no_exception) return code;
    cpu_state.gpr[decoded_instr.rt] = 1;
    return next_instruction();
}

} // namespace

int load_bytes(const instruction_fields& f, uint64_t* value) {
    return load_planned(f, value, nullptr);
}

// A pass's store goes through the bus; a fast run's, which reach gives the bytes of plain memory
// only then, writes them itself.
int store_bytes(const instruction_fields& f, uint64_t value) {
    access_plan plan = plan_access(f);
    uint32_t physical = 0;
    uint8_t* host = nullptr;
    if (int code = reach(plan, &physical, &host, true); code != no_exception) return code;
    if (host)
        store_into(host, value, plan.size);
    else
        console_bus_write(physical, value, plan.size);
    return no_exception;
}

int op_lb() {
    return lb_case(decoded_instr);
}
int op_lbu() {
    return lbu_case(decoded_instr);
}
int op_lh() {
    return lh_case(decoded_instr);
}
int op_lhu() {
    return lhu_case(decoded_instr);
}
int op_lw() {
    return lw_case(decoded_instr);
}
int op_lwu() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    uint64_t value = 0;
    if (int code = load_bytes(&value); code != no_exception) return code;
    return write_rt(value);
}
int op_ld() {
    return ld_case(decoded_instr);
}

// LWL fills the word from its high end and always writes bit 31, so the result is sign-extended.
int op_lwl() {
    unsigned offset = offset_in(4);
    uint64_t value = 0;
    if (int code = load_bytes(&value); code != no_exception) return code;
    uint32_t kept = gpr_low(decoded_instr.rt) & static_cast<uint32_t>(low_bytes_mask(offset));
    return write_rt(sign_extend_32(static_cast<uint32_t>(value << (8 * offset)) | kept));
}
// LWR fills the word from its low end. Only the whole word reaches bit 31 and is sign-extended;
// fewer bytes leave the register's other bits, the high half included, as they were.
int op_lwr() {
    uint64_t value = 0;
    access_plan plan{};
    if (int code = load_bytes(&value, &plan); code != no_exception) return code;
    if (plan.size == 4) return write_rt(sign_extend_32(static_cast<uint32_t>(value)));
    return write_rt((rt_value() & ~low_bytes_mask(plan.size)) | value);
}
int op_ldl() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    unsigned offset = offset_in(8);
    uint64_t value = 0;
    if (int code = load_bytes(&value); code != no_exception) return code;
    return write_rt((value << (8 * offset)) | (rt_value() & low_bytes_mask(offset)));
}
int op_ldr() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    uint64_t value = 0;
    access_plan plan{};
    if (int code = load_bytes(&value, &plan); code != no_exception) return code;
    return write_rt((rt_value() & ~low_bytes_mask(plan.size)) | value);
}

int op_ll() {
    uint64_t value = 0;
    if (int code = load_linked(&value); code != no_exception) return code;
    return write_rt(sign_extend_32(static_cast<uint32_t>(value)));
}
int op_lld() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    uint64_t value = 0;
    if (int code = load_linked(&value); code != no_exception) return code;
    return write_rt(value);
}

int op_sb() {
    return sb_case(decoded_instr);
}
int op_sh() {
    return sh_case(decoded_instr);
}
int op_sw() {
    return sw_case(decoded_instr);
}
int op_sd() {
    return sd_case(decoded_instr);
}
// SWL and SDL store the register's high end from the address up to the end of the word; SWR
// and SDR its low end from the start of the word up to the address.
int op_swl() {
    return done(store_bytes(decoded_instr, gpr_low(decoded_instr.rt) >> (8 * offset_in(4))));
}
int op_swr() {
    return done(store_bytes(decoded_instr, gpr_low(decoded_instr.rt)));
}
int op_sdl() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    return done(store_bytes(decoded_instr, rt_value() >> (8 * offset_in(8))));
}
int op_sdr() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    return done(store_bytes(decoded_instr, rt_value()));
}

int op_sc() {
    return store_conditional(rt_value());
}
int op_scd() {
    if (!doubleword_operations_allowed()) return reserved_instruction();
    return store_conditional(rt_value());
}

// The FPU's loads and stores reach its registers through the Status.FR view.
int op_lwc1() {
    if (!cop1_usable()) return coprocessor_unusable(1);
    uint64_t value = 0;
    if (int code = load_bytes(&value); code != no_exception) return code;
    fpr_write_single(cpu_state.fpr, decoded_instr.rt, static_cast<uint32_t>(value), fpu_mode_64());
    return next_instruction();
}
int op_ldc1() {
    if (!cop1_usable()) return coprocessor_unusable(1);
    uint64_t value = 0;
    if (int code = load_bytes(&value); code != no_exception) return code;
    fpr_write_double(cpu_state.fpr, decoded_instr.rt, value, fpu_mode_64());
    return next_instruction();
}
int op_swc1() {
    if (!cop1_usable()) return coprocessor_unusable(1);
    return done(store_bytes(decoded_instr, fpr_read_single(cpu_state.fpr, decoded_instr.rt, fpu_mode_64())));
}
int op_sdc1() {
    if (!cop1_usable()) return coprocessor_unusable(1);
    return done(store_bytes(decoded_instr, fpr_read_double(cpu_state.fpr, decoded_instr.rt, fpu_mode_64())));
}

// No caches are modelled, so no cache operation has anything to do; it is still COP0's, and
// unusable outside kernel mode without CU0.
int op_cache() {
    if (!cop0_usable()) return coprocessor_unusable(0);
    return next_instruction();
}

} // namespace console_model

data_access console_data_access(uint32_t word) {
    using namespace console_model;
    instruction_fields fields;
    split_instruction(word, fields);
    if ((fields.op == opcode::sc || fields.op == opcode::scd) && !console_cpu.ll_bit)
        return {no_access, 0, 0};
    access_plan plan = plan_access(fields);
    return {plan.direction, plan.size, plan.first};
}
