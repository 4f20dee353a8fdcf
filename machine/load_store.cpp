// Loads and stores: every byte goes through the memory map in ascending order and is combined
// big-endian (at once where the map lets a span of bytes be, see phys_read_big_endian). The register is
// written only after all its bytes are read, so a base register that is also the destination is used with its
// old value throughout.
#include "machine/access.h"
#include "machine/instruction_groups.h"
#include "machine/instruction_table.h"
#include "machine/memory_map.h"

namespace {

// Base register plus the sign-extended offset: the one address rule of every load and store.
uint64_t effective_address(uint64_t base, uint16_t immediate) {
    return base + sign_extend_16(immediate);
}

// The cases run after the interpreter has zeroed r0, so the register is read as it stands.
uint64_t effective_address(uint32_t word) {
    return effective_address(cpu_state.gpr[word_rs(word)], word_immediate(word));
}

struct access_form {
    access_direction direction;
    uint8_t size;
};

// What each carried-out load and store below touches. LH, LDL and LDR are recognised but not
// carried out, so they touch nothing.
constexpr access_form access_by_opcode[64] = {
    /* 00 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 08 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 10 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 18 */ {},         {}, {}, {},          {},         {}, {}, {},
    /* 20 */ {reads, 1}, {}, {}, {reads, 4},  {reads, 1}, {}, {}, {},
    /* 28 */ {},         {}, {}, {writes, 4}, {},         {}, {}, {},
    /* 30 */ {},         {}, {}, {},          {},         {}, {}, {reads, 8},
    /* 38 */ {},         {}, {}, {},          {},         {}, {}, {},
};
static_assert(access_by_opcode[opcode::lb].size == 1 && access_by_opcode[opcode::lbu].size == 1 &&
              access_by_opcode[opcode::lw].size == 4 && access_by_opcode[opcode::ld].size == 8 &&
              access_by_opcode[opcode::sw].direction == writes);

int load(uint32_t word, uint64_t value) {
    cpu_state.gpr[word_rt(word)] = value;
    return next_instruction();
}

} // namespace

int op_lb(uint32_t word) {
    return load(word, sign_extend_8(phys_read_byte(effective_address(word))));
}
int op_lbu(uint32_t word) {
    return load(word, phys_read_byte(effective_address(word)));
}
int op_lw(uint32_t word) {
    return load(word,
                sign_extend_32(static_cast<uint32_t>(phys_read_big_endian(effective_address(word), 4))));
}
int op_ld(uint32_t word) {
    return load(word, phys_read_big_endian(effective_address(word), 8));
}

data_access boot_data_access(uint32_t word) {
    const access_form& form = access_by_opcode[word >> 26];
    if (form.direction == no_access) return {no_access, 0, 0};
    instruction_fields fields;
    split_instruction(word, fields);
    // Asked before the instruction runs, when r0 may still show a value written to it: the
    // interpreter will have zeroed it by the time the case reads it.
    uint64_t base = fields.rs == 0 ? 0 : cpu_state.gpr[fields.rs];
    return {form.direction, form.size, effective_address(base, fields.immediate)};
}

// Only the low half is stored; a refused byte does not stop the others.
int op_sw(uint32_t word) {
    phys_write_big_endian(effective_address(word), low_half(cpu_state.gpr[word_rt(word)]), 4);
    return next_instruction();
}
