// Dispatch: the primary, SPECIAL and coprocessor tables, and the frame every instruction shares.
#include "machine/interpreter.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "machine/instruction_groups.h"
#include "machine/instruction_table.h"

namespace {

int dispatch_special(uint32_t word);
int dispatch_cop0(uint32_t word);
int dispatch_cop1(uint32_t word);

constexpr dispatch_cell unknown = {"Unknown", op_not_carried_out};
constexpr dispatch_cell special = {"", dispatch_special};
constexpr dispatch_cell cop0 = {"", dispatch_cop0};
constexpr dispatch_cell cop1 = {"", dispatch_cop1};
constexpr dispatch_cell skipped = {"", op_ignored};
constexpr instruction_case_fn not_done = op_not_carried_out;
// The two kinds of word whose name is no table cell's: a COP1 word whose funct is not ABS
// (recognised by no table, not carried out), and the all-zero form of SLL, NOP (rs is not looked
// at), which changes nothing.
constexpr dispatch_cell unknown_cp = {"Unknown CP", op_not_carried_out};
constexpr dispatch_cell nop = {"NOP", op_ignored};
// rt, rd and sa of a SLL word.
constexpr uint32_t nop_fields = 0x001FFFC0;

} // namespace

// clang-format off
// Indexed by op.
constexpr dispatch_cell primary_table[64] = {
    /* 00 */ special,          unknown,                  {"J", op_j},            {"", op_jal},             {"", op_beq},           {"", op_bne},          unknown,   unknown,
    /* 08 */ {"ADDI", op_addi}, {"ADDIU", op_addi},       unknown,                unknown,                  {"", op_andi},          {"ORI", op_ori},       unknown,   {"LUI", op_lui},
    /* 16 */ cop0,             cop1,                     unknown,                unknown,                  unknown,                unknown,               unknown,   unknown,
    /* 24 */ unknown,          unknown,                  {"LDL", not_done},      {"LDR", not_done},        unknown,                unknown,               unknown,   unknown,
    /* 32 */ {"LB", op_lb},     {"LH", not_done},         unknown,                {"LW", op_lw},            {"LBU", op_lbu},        unknown,               unknown,   unknown,
    /* 40 */ unknown,          unknown,                  unknown,                {"SW", op_sw},            unknown,                unknown,               unknown,   {"CACHE", op_ignored},
    /* 48 */ unknown,          unknown,                  unknown,                unknown,                  unknown,                unknown,               unknown,   {"LD", op_ld},
    /* 56 */ unknown,          unknown,                  unknown,                unknown,                  unknown,                unknown,               unknown,   unknown,
};

// Indexed by funct of op 0. DADD, DSUB and ADDIU share the computation of ADD, SUB and ADDI.
constexpr dispatch_cell special_table[64] = {
    /* 00 */ {"SLL", op_sll},   unknown,                  {"SRL", op_srl},        {"SRA", op_sra},          {"SLLV", op_sllv},      unknown,               {"SRLV", op_srlv},   {"SRAV", op_srav},
    /* 08 */ {"JR", op_jr},     {"JALR", op_jalr},        unknown,                unknown,                  {"SYSCALL", not_done},  {"BREAK", op_breakpoint}, unknown,          {"SYNC", op_ignored},
    /* 16 */ {"MFHI", op_mfhi}, {"MTHI", op_mthi},        {"MFLO", op_mflo},      {"MTLO", op_mtlo},        {"DSLLV", op_dsllv},    unknown,               {"DSRLV", op_dsrlv}, {"DSRAV", op_dsrav},
    /* 24 */ {"MULT", op_mult}, {"MULTU", op_multu},      {"DIV", op_div},        {"DIVU", op_divu},        unknown,                unknown,               {"DDIV", op_ddiv},   {"DDIVU", op_ddivu},
    /* 32 */ {"ADD", op_add},   {"ADDU", op_addu},        {"SUB", op_sub},        {"SUBU", op_subu},        {"AND", op_and},        {"OR", op_or},         {"XOR", op_xor},     {"NOR", op_nor},
    /* 40 */ unknown,          unknown,                  {"SLT", op_slt},        {"SLTU", op_sltu},        {"DADD", op_add},       {"DADDU", op_daddu},   {"DSUB", op_sub},    {"DSUBU", op_dsubu},
    /* 48 */ {"TGE", not_done}, {"TGEU", not_done},       {"TLT", not_done},      {"TLTU", not_done},       {"TEQ", not_done},      unknown,               {"TNE", not_done},   unknown,
    /* 56 */ {"DSLL", op_dsll}, unknown,                  {"DSRL", op_dsrl},      {"DSRA", op_dsra},        {"DSLL32", op_dsll32},  unknown,               {"DSRL32", op_dsrl32}, {"DSRA32", op_dsra32},
};

namespace {

// Indexed by rs of op 16: only the move to coprocessor 0 is carried out.
constexpr dispatch_cell cop0_table[32] = {
    /* 00 */ unknown, unknown, unknown, unknown, {"MTC0", op_mtc0}, unknown, unknown, unknown,
    /* 08 */ unknown, unknown, unknown, unknown, unknown,           unknown, unknown, unknown,
    /* 16 */ unknown, unknown, unknown, unknown, unknown,           unknown, unknown, unknown,
    /* 24 */ unknown, unknown, unknown, unknown, unknown,           unknown, unknown, unknown,
};

// Indexed by rs (the format) of a COP1 word whose funct is ABS. A format other than single or
// double is passed over without a name; double is 20, abs_d_format below.
constexpr dispatch_cell abs_format_table[32] = {
    /* 00 */ skipped,            skipped, skipped, skipped, skipped,            skipped, skipped, skipped,
    /* 08 */ skipped,            skipped, skipped, skipped, skipped,            skipped, skipped, skipped,
    /* 16 */ {"ABS.S", op_abs},  skipped, skipped, skipped, {"ABS.D", op_abs},  skipped, skipped, skipped,
    /* 24 */ skipped,            skipped, skipped, skipped, skipped,            skipped, skipped, skipped,
};
// clang-format on

// This machine takes ABS.D from the number an assembler gives the W format, not D's.
constexpr uint8_t abs_d_format = cop1_fmt::w;

int dispatch_special(uint32_t word) {
    return run_case(*find_dispatch_cell(word), word);
}
int dispatch_cop0(uint32_t word) {
    return run_case(cop0_table[word_rs(word)], word);
}

// funct is tested before rs, so every COP1 word ending in 5 takes the ABS path.
int dispatch_cop1(uint32_t word) {
    if (word_funct(word) != cop1_fn::abs) return run_case(unknown_cp, word);
    return run_case(abs_format_table[word_rs(word)], word);
}

// The cells against instruction_table.h: a named cell records the table's name in capitals
// ("LW" at opcode::lw), and the few that record none are pinned by the case they run. A cell that
// slips out of place does not compile.
constexpr bool is_unknown(const dispatch_cell& cell) {
    return std::string_view(cell.name) == unknown.name && cell.perform == unknown.perform;
}

struct nameless_cell {
    uint8_t index;
    instruction_case_fn perform;
};

constexpr nameless_cell nameless_primary_cells[] = {
    {opcode::special, dispatch_special},
    {opcode::jal, op_jal},
    {opcode::beq, op_beq},
    {opcode::bne, op_bne},
    {opcode::andi, op_andi},
    {opcode::cop0, dispatch_cop0},
    {opcode::cop1, dispatch_cop1},
};

constexpr bool pinned(const dispatch_cell& cell, unsigned index) {
    for (const nameless_cell& nameless : nameless_primary_cells)
        if (nameless.index == index) return cell.perform == nameless.perform;
    return false;
}

constexpr bool primary_cells_in_place() {
    for (unsigned op = 0; op < 64; ++op) {
        const dispatch_cell& cell = primary_table[op];
        if (is_unknown(cell)) continue;
        if (cell.name[0] == '\0' ? !pinned(cell, op) : !spells_in_capitals(cell.name, {opcode_names[op]}))
            return false;
    }
    for (const nameless_cell& nameless : nameless_primary_cells)
        if (primary_table[nameless.index].perform != nameless.perform) return false;
    return true;
}

constexpr bool special_cells_in_place() {
    for (unsigned funct = 0; funct < 64; ++funct) {
        const dispatch_cell& cell = special_table[funct];
        if (!is_unknown(cell) && !spells_in_capitals(cell.name, {special_names[funct]})) return false;
    }
    return true;
}

// Moves only: "MTC0" at cop_rs::mt.
constexpr bool cop0_cells_in_place() {
    for (unsigned rs = 0; rs < 32; ++rs) {
        const dispatch_cell& cell = cop0_table[rs];
        if (is_unknown(cell)) continue;
        if (rs >= cop_rs::co || !spells_in_capitals(cell.name, {cop_rs_names[rs], "c0"})) return false;
    }
    return true;
}

constexpr bool abs_cells_in_place() {
    for (unsigned rs = 0; rs < 32; ++rs) {
        const dispatch_cell& cell = abs_format_table[rs];
        if (cell.name[0] == '\0') {
            if (cell.perform != instruction_case_fn{op_ignored}) return false;
            continue;
        }
        std::string_view format = rs == abs_d_format ? "d"
                                  : rs >= cop_rs::co ? cop1_fmt_names[rs - cop_rs::co]
                                                     : "";
        if (format.empty() || !spells_in_capitals(cell.name, {cop1_fn_names[cop1_fn::abs], ".", format}))
            return false;
    }
    return abs_format_table[cop1_fmt::s].perform == op_abs &&
           abs_format_table[abs_d_format].perform == op_abs;
}

static_assert(primary_cells_in_place());
static_assert(special_cells_in_place());
static_assert(cop0_cells_in_place());
static_assert(abs_cells_in_place());

} // namespace

// The cell a word reaches through the tables, as the dispatch above walks them.
const dispatch_cell* find_dispatch_cell(uint32_t word) {
    instruction_fields fields;
    split_instruction(word, fields);
    if (fields.op == opcode::special) {
        if (fields.funct == special_fn::sll && (word & nop_fields) == 0) return &nop;
        return &special_table[fields.funct];
    }
    if (fields.op == opcode::cop0) return &cop0_table[fields.rs];
    if (fields.op == opcode::cop1)
        return fields.funct == cop1_fn::abs ? &abs_format_table[fields.rs] : &unknown_cp;
    return &primary_table[fields.op];
}

namespace {

constexpr std::array<decoded_word, 1u << decode_cache_bits> empty_decode_cache() {
    std::array<decoded_word, 1u << decode_cache_bits> cache{};
    for (decoded_word& slot : cache)
        slot = {{}, ignored_inline_case, &nop};
    return cache;
}

} // namespace

constinit std::array<decoded_word, 1u << decode_cache_bits> decode_cache = empty_decode_cache();

void decode_into(uint32_t word, decoded_word& slot) {
    split_instruction(word, slot.fields);
    slot.cell = find_dispatch_cell(word);
    slot.inline_case = inline_case_number(slot.cell->perform);
}

bool boot_word_carried_out(uint32_t word) {
    return find_dispatch_cell(word)->perform != op_not_carried_out;
}
