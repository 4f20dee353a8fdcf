// The console model's dispatch: the primary, SPECIAL, REGIMM, COP0 and COP1 tables, laid out like
// the opcode maps of the VR4300 user's manual. Every cell carries the number it stands for, taken
// from the instruction table, and a check at compile time holds each one in its place.
#include <cstddef>

#include "machine/console/console_cases.h"
#include "machine/console/simple_cases.h"
#include "machine/instruction_table.h"

namespace console_model {

namespace {

struct console_cell {
    uint8_t number;
    console_case perform;
};

// Every encoding the VR4300 does not define; no number to check.
constexpr uint8_t unnumbered = 0xFF;
constexpr console_cell reserved = {unnumbered, op_reserved};

int dispatch_special();
int dispatch_regimm();
int dispatch_cop0();
int dispatch_cop0_operation();
int dispatch_cop1();
int dispatch_bc1();

// The coprocessor operations take every rs from cop_rs::co on.
constexpr console_cell cop0_operation(uint8_t k) {
    return {static_cast<uint8_t>(cop_rs::co + k), dispatch_cop0_operation};
}
constexpr console_cell cop1_operation(uint8_t k) {
    return {static_cast<uint8_t>(cop_rs::co + k), op_cop1_operation};
}

namespace op = opcode;
namespace sp = special_fn;
namespace ri = regimm_rt;

// clang-format off
constexpr console_cell primary_table[64] = {
    /* 00 */ {op::special, dispatch_special}, {op::regimm, dispatch_regimm}, {op::j, op_j},       {op::jal, op_jal},     {op::beq, op_beq},   {op::bne, op_bne},   {op::blez, op_blez},   {op::bgtz, op_bgtz},
    /* 08 */ {op::addi, op_addi},             {op::addiu, op_addiu},         {op::slti, op_slti}, {op::sltiu, op_sltiu}, {op::andi, op_andi}, {op::ori, op_ori},   {op::xori, op_xori},   {op::lui, op_lui},
    /* 10 */ {op::cop0, dispatch_cop0},       {op::cop1, dispatch_cop1},     {op::cop2, op_cop2}, reserved,              {op::beql, op_beql}, {op::bnel, op_bnel}, {op::blezl, op_blezl}, {op::bgtzl, op_bgtzl},
    /* 18 */ {op::daddi, op_daddi},           {op::daddiu, op_daddiu},       {op::ldl, op_ldl},   {op::ldr, op_ldr},     reserved,            reserved,            reserved,              reserved,
    /* 20 */ {op::lb, op_lb},                 {op::lh, op_lh},               {op::lwl, op_lwl},   {op::lw, op_lw},       {op::lbu, op_lbu},   {op::lhu, op_lhu},   {op::lwr, op_lwr},     {op::lwu, op_lwu},
    /* 28 */ {op::sb, op_sb},                 {op::sh, op_sh},               {op::swl, op_swl},   {op::sw, op_sw},       {op::sdl, op_sdl},   {op::sdr, op_sdr},   {op::swr, op_swr},     {op::cache, op_cache},
    /* 30 */ {op::ll, op_ll},                 {op::lwc1, op_lwc1},           {op::lwc2, op_cop2}, reserved,              {op::lld, op_lld},   {op::ldc1, op_ldc1}, {op::ldc2, op_cop2},   {op::ld, op_ld},
    /* 38 */ {op::sc, op_sc},                 {op::swc1, op_swc1},           {op::swc2, op_cop2}, reserved,              {op::scd, op_scd},   {op::sdc1, op_sdc1}, {op::sdc2, op_cop2},   {op::sd, op_sd},
};

constexpr console_cell special_table[64] = {
    /* 00 */ {sp::sll, op_sll},   reserved,              {sp::srl, op_srl},   {sp::sra, op_sra},   {sp::sllv, op_sllv},       reserved,                {sp::srlv, op_srlv},     {sp::srav, op_srav},
    /* 08 */ {sp::jr, op_jr},     {sp::jalr, op_jalr},   reserved,            reserved,            {sp::syscall, op_syscall}, {sp::break_, op_break},  reserved,                {sp::sync, op_sync},
    /* 10 */ {sp::mfhi, op_mfhi}, {sp::mthi, op_mthi},   {sp::mflo, op_mflo}, {sp::mtlo, op_mtlo}, {sp::dsllv, op_dsllv},     reserved,                {sp::dsrlv, op_dsrlv},   {sp::dsrav, op_dsrav},
    /* 18 */ {sp::mult, op_mult}, {sp::multu, op_multu}, {sp::div, op_div},   {sp::divu, op_divu}, {sp::dmult, op_dmult},     {sp::dmultu, op_dmultu}, {sp::ddiv, op_ddiv},     {sp::ddivu, op_ddivu},
    /* 20 */ {sp::add, op_add},   {sp::addu, op_addu},   {sp::sub, op_sub},   {sp::subu, op_subu}, {sp::and_, op_and},        {sp::or_, op_or},        {sp::xor_, op_xor},      {sp::nor, op_nor},
    /* 28 */ reserved,            reserved,              {sp::slt, op_slt},   {sp::sltu, op_sltu}, {sp::dadd, op_dadd},       {sp::daddu, op_daddu},   {sp::dsub, op_dsub},     {sp::dsubu, op_dsubu},
    /* 30 */ {sp::tge, op_tge},   {sp::tgeu, op_tgeu},   {sp::tlt, op_tlt},   {sp::tltu, op_tltu}, {sp::teq, op_teq},         reserved,                {sp::tne, op_tne},       reserved,
    /* 38 */ {sp::dsll, op_dsll}, reserved,              {sp::dsrl, op_dsrl}, {sp::dsra, op_dsra}, {sp::dsll32, op_dsll32},   reserved,                {sp::dsrl32, op_dsrl32}, {sp::dsra32, op_dsra32},
};

constexpr console_cell regimm_table[32] = {
    /* 00 */ {ri::bltz, op_bltz},     {ri::bgez, op_bgez},     {ri::bltzl, op_bltzl},     {ri::bgezl, op_bgezl},     reserved,            reserved, reserved,            reserved,
    /* 08 */ {ri::tgei, op_tgei},     {ri::tgeiu, op_tgeiu},   {ri::tlti, op_tlti},       {ri::tltiu, op_tltiu},     {ri::teqi, op_teqi}, reserved, {ri::tnei, op_tnei}, reserved,
    /* 10 */ {ri::bltzal, op_bltzal}, {ri::bgezal, op_bgezal}, {ri::bltzall, op_bltzall}, {ri::bgezall, op_bgezall}, reserved,            reserved, reserved,            reserved,
    /* 18 */ reserved,                reserved,                reserved,                  reserved,                  reserved,            reserved, reserved,            reserved,
};

// Indexed by rs. COP0 has no control registers and no branch on the VR4300.
constexpr console_cell cop0_table[32] = {
    /* 00 */ {cop_rs::mf, op_mfc0}, {cop_rs::dmf, op_dmfc0}, reserved,           reserved,           {cop_rs::mt, op_mtc0}, {cop_rs::dmt, op_dmtc0}, reserved,           reserved,
    /* 08 */ reserved,              reserved,                reserved,           reserved,           reserved,              reserved,                reserved,           reserved,
    /* 10 */ cop0_operation(0),     cop0_operation(1),       cop0_operation(2),  cop0_operation(3),  cop0_operation(4),     cop0_operation(5),       cop0_operation(6),  cop0_operation(7),
    /* 18 */ cop0_operation(8),     cop0_operation(9),       cop0_operation(10), cop0_operation(11), cop0_operation(12),    cop0_operation(13),      cop0_operation(14), cop0_operation(15),
};

// Indexed by the function of a COP0 operation.
constexpr console_cell cop0_function_table[64] = {
    /* 00 */ reserved,                 {cop0_fn::tlbr, op_tlbr}, {cop0_fn::tlbwi, op_tlbwi}, reserved, reserved, reserved, {cop0_fn::tlbwr, op_tlbwr}, reserved,
    /* 08 */ {cop0_fn::tlbp, op_tlbp}, reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
    /* 10 */ reserved,                 reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
    /* 18 */ {cop0_fn::eret, op_eret}, reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
    /* 20 */ reserved,                 reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
    /* 28 */ reserved,                 reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
    /* 30 */ reserved,                 reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
    /* 38 */ reserved,                 reserved,                 reserved,                   reserved, reserved, reserved, reserved,                   reserved,
};

// Indexed by rs; every format from cop_rs::co on goes to the FPU, which answers for the ones it
// does not have.
constexpr console_cell cop1_table[32] = {
    /* 00 */ {cop_rs::mf, op_mfc1},      {cop_rs::dmf, op_dmfc1}, {cop_rs::cf, op_cfc1}, reserved,           {cop_rs::mt, op_mtc1}, {cop_rs::dmt, op_dmtc1}, {cop_rs::ct, op_ctc1}, reserved,
    /* 08 */ {cop_rs::bc, dispatch_bc1}, reserved,                reserved,              reserved,           reserved,              reserved,                reserved,              reserved,
    /* 10 */ cop1_operation(0),          cop1_operation(1),       cop1_operation(2),     cop1_operation(3),  cop1_operation(4),     cop1_operation(5),       cop1_operation(6),     cop1_operation(7),
    /* 18 */ cop1_operation(8),          cop1_operation(9),       cop1_operation(10),    cop1_operation(11), cop1_operation(12),    cop1_operation(13),      cop1_operation(14),    cop1_operation(15),
};

// Indexed by rt of a COP1 branch.
constexpr console_cell bc1_table[32] = {
    /* 00 */ {bc_rt::bcf, op_bc1f}, {bc_rt::bct, op_bc1t}, {bc_rt::bcfl, op_bc1fl}, {bc_rt::bctl, op_bc1tl}, reserved, reserved, reserved, reserved,
    /* 08 */ reserved,              reserved,              reserved,                reserved,                reserved, reserved, reserved, reserved,
    /* 10 */ reserved,              reserved,              reserved,                reserved,                reserved, reserved, reserved, reserved,
    /* 18 */ reserved,              reserved,              reserved,                reserved,                reserved, reserved, reserved, reserved,
};
// clang-format on

template <size_t size> constexpr bool cells_in_place(const console_cell (&table)[size]) {
    for (size_t n = 0; n < size; ++n)
        if (table[n].number != unnumbered && table[n].number != n) return false;
    return true;
}

// The instruction table names exactly the cells that are not reserved.
template <size_t size>
constexpr bool reserved_where_unnamed(const console_cell (&table)[size], const char* const (&names)[size]) {
    for (size_t n = 0; n < size; ++n)
        if ((table[n].number == unnumbered) != (names[n][0] == '\0')) return false;
    return true;
}

static_assert(cells_in_place(primary_table) && reserved_where_unnamed(primary_table, opcode_names));
static_assert(cells_in_place(special_table) && reserved_where_unnamed(special_table, special_names));
static_assert(cells_in_place(regimm_table) && reserved_where_unnamed(regimm_table, regimm_names));
static_assert(cells_in_place(cop0_table) && cells_in_place(cop1_table) && cells_in_place(bc1_table));
static_assert(cells_in_place(cop0_function_table) &&
              reserved_where_unnamed(cop0_function_table, cop0_fn_names));

int dispatch_special() {
    return special_table[decoded_instr.funct].perform();
}
int dispatch_regimm() {
    return regimm_table[decoded_instr.rt].perform();
}
int dispatch_cop0() {
    if (!cop0_usable()) return coprocessor_unusable(0);
    return cop0_table[decoded_instr.rs].perform();
}
int dispatch_cop0_operation() {
    return cop0_function_table[decoded_instr.funct].perform();
}
// Every COP1 word, the reserved ones too, is unusable while CU1 is clear.
int dispatch_cop1() {
    if (!cop1_usable()) return coprocessor_unusable(1);
    return cop1_table[decoded_instr.rs].perform();
}
int dispatch_bc1() {
    return bc1_table[decoded_instr.rt].perform();
}

// The case a word runs, found once: SPECIAL and REGIMM words go straight to their cell. COP0
// and COP1 keep their dispatch, which asks Status whether the coprocessor is usable as the word
// runs.
console_case find_case(const instruction_fields& fields) {
    switch (fields.op) {
    case opcode::special:
        return special_table[fields.funct].perform;
    case opcode::regimm:
        return regimm_table[fields.rt].perform;
    default:
        return primary_table[fields.op].perform;
    }
}

constexpr uint64_t bit(unsigned n) {
    return uint64_t{1} << n;
}
constexpr uint64_t primary_branches = bit(op::j) | bit(op::jal) | bit(op::beq) | bit(op::bne) |
                                      bit(op::blez) | bit(op::bgtz) | bit(op::beql) | bit(op::bnel) |
                                      bit(op::blezl) | bit(op::bgtzl);
constexpr uint64_t special_jumps = bit(sp::jr) | bit(sp::jalr);
constexpr uint64_t regimm_branches = bit(ri::bltz) | bit(ri::bgez) | bit(ri::bltzl) | bit(ri::bgezl) |
                                     bit(ri::bltzal) | bit(ri::bgezal) | bit(ri::bltzall) | bit(ri::bgezall);

// The jumps and branches: the words that may set a delay slot up.
bool may_set_up_slot(const instruction_fields& fields) {
    switch (fields.op) {
    case opcode::special:
        return (special_jumps >> fields.funct) & 1;
    case opcode::regimm:
        return (regimm_branches >> fields.rt) & 1;
    case opcode::cop1:
        return fields.rs == cop_rs::bc;
    default:
        return (primary_branches >> fields.op) & 1;
    }
}

// The simple cases, each with its table and cell: the switch of a fast run runs the same body
// as the cell's case, which the check below holds.
enum table_id : uint8_t { in_primary, in_special, in_regimm };

struct simple_cell {
    simple_kind kind;
    table_id table;
    uint8_t number;
    console_case perform;
};

// clang-format off
constexpr simple_cell simple_cells[] = {
    {simple_sll, in_special, sp::sll, op_sll},     {simple_srl, in_special, sp::srl, op_srl},
    {simple_sra, in_special, sp::sra, op_sra},     {simple_addu, in_special, sp::addu, op_addu},
    {simple_subu, in_special, sp::subu, op_subu},  {simple_and, in_special, sp::and_, op_and},
    {simple_or, in_special, sp::or_, op_or},       {simple_xor, in_special, sp::xor_, op_xor},
    {simple_nor, in_special, sp::nor, op_nor},     {simple_slt, in_special, sp::slt, op_slt},
    {simple_sltu, in_special, sp::sltu, op_sltu},  {simple_jr, in_special, sp::jr, op_jr},
    {simple_addiu, in_primary, op::addiu, op_addiu}, {simple_slti, in_primary, op::slti, op_slti},
    {simple_sltiu, in_primary, op::sltiu, op_sltiu}, {simple_andi, in_primary, op::andi, op_andi},
    {simple_ori, in_primary, op::ori, op_ori},     {simple_xori, in_primary, op::xori, op_xori},
    {simple_lui, in_primary, op::lui, op_lui},     {simple_beq, in_primary, op::beq, op_beq},
    {simple_bne, in_primary, op::bne, op_bne},     {simple_blez, in_primary, op::blez, op_blez},
    {simple_bgtz, in_primary, op::bgtz, op_bgtz},  {simple_beql, in_primary, op::beql, op_beql},
    {simple_bnel, in_primary, op::bnel, op_bnel},  {simple_j, in_primary, op::j, op_j},
    {simple_jal, in_primary, op::jal, op_jal},     {simple_lb, in_primary, op::lb, op_lb},
    {simple_lbu, in_primary, op::lbu, op_lbu},     {simple_lh, in_primary, op::lh, op_lh},
    {simple_lhu, in_primary, op::lhu, op_lhu},     {simple_lw, in_primary, op::lw, op_lw},
    {simple_ld, in_primary, op::ld, op_ld},        {simple_sb, in_primary, op::sb, op_sb},
    {simple_sh, in_primary, op::sh, op_sh},        {simple_sw, in_primary, op::sw, op_sw},
    {simple_sd, in_primary, op::sd, op_sd},        {simple_bltz, in_regimm, ri::bltz, op_bltz},
    {simple_bgez, in_regimm, ri::bgez, op_bgez},
};
// clang-format on

constexpr const console_cell& cell_of(const simple_cell& simple) {
    switch (simple.table) {
    case in_special:
        return special_table[simple.number];
    case in_regimm:
        return regimm_table[simple.number];
    default:
        return primary_table[simple.number];
    }
}

constexpr bool simple_cells_agree() {
    for (const simple_cell& simple : simple_cells)
        if (cell_of(simple).perform != simple.perform) return false;
    return true;
}
static_assert(simple_cells_agree(), "each simple case stands in its own cell");

struct simple_lookup {
    simple_kind primary[64];
    simple_kind special[64];
    simple_kind regimm[32];
};

constexpr simple_lookup make_simple_lookup() {
    simple_lookup lookup{};
    for (const simple_cell& simple : simple_cells) {
        simple_kind* row = simple.table == in_special  ? lookup.special
                           : simple.table == in_regimm ? lookup.regimm
                                                       : lookup.primary;
        row[simple.number] = simple.kind;
    }
    return lookup;
}
constexpr simple_lookup simple_kinds = make_simple_lookup();

simple_kind find_simple(const instruction_fields& fields) {
    switch (fields.op) {
    case opcode::special:
        return simple_kinds.special[fields.funct];
    case opcode::regimm:
        return simple_kinds.regimm[fields.rt];
    default:
        return simple_kinds.primary[fields.op];
    }
}

// All zero is the split of word 0 (SLL r0, r0, 0), so every entry of a fresh table is filled.
constexpr decoded_word decoded_zero = {{}, 1, 0, simple_sll, op_sll};
static_assert(decoded_zero.fields.word == 0 && decoded_zero.fields.op == opcode::special &&
              decoded_zero.fields.funct == special_fn::sll);

constexpr decoded_table filled_with_zero() {
    decoded_table table{};
    for (decoded_word& entry : table.entries)
        entry = decoded_zero;
    return table;
}

} // namespace

constinit decoded_table decoded_words = filled_with_zero();

const decoded_word& decode_slow(decoded_word& entry, uint32_t word) {
    split_instruction(word, entry.fields);
    entry.perform = find_case(entry.fields);
    // COP0 reads and writes the timers, Status and Cause.
    entry.deferrable = entry.fields.op != opcode::cop0;
    entry.sets_up_slot = may_set_up_slot(entry.fields);
    entry.simple = find_simple(entry.fields);
    return entry;
}

int run_console_word(uint32_t address) {
    const decoded_word& decoded = decode_console_word(address, decoded_instr.word);
    decoded_instr = decoded.fields;
    return decoded.perform();
}

} // namespace console_model
