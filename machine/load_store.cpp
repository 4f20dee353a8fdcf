// What the boot model's loads and stores touch, for the checks made before a word runs; the cases
// are in load_store.h.
#include "machine/access.h"
#include "machine/instruction_groups.h"
#include "machine/instruction_table.h"
#include "machine/memory_map.h"

namespace {

struct access_form {
    access_direction direction;
    uint8_t size;
};

// What each carried-out load and store (load_store.h) touches. LH, LDL and LDR are recognised but not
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

} // namespace

data_access boot_data_access(uint32_t word) {
    const access_form& form = access_by_opcode[word >> 26];
    if (form.direction == no_access) return {no_access, 0, 0};
    instruction_fields fields;
    split_instruction(word, fields);
    // Asked before the instruction runs, when r0 may still show a value written to it: the
    // interpreter will have zeroed it by the time the case reads it.
    uint64_t base = fields.rs == 0 ? 0 : cpu_state.gpr[fields.rs];
    return {form.direction, form.size, load_store_detail::effective_address(base, fields.immediate)};
}
