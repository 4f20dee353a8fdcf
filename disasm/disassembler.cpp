#include "disasm/disassembler.h"

#include "disasm/register_names.h"
#include "disasm/text_pieces.h"
#include "machine/cpu_state.h"
#include "machine/instruction_table.h"

instruction_fields disasm_instr;

namespace {

// How the operands follow the mnemonic. The number formats differ from row to row on purpose:
// each row keeps the form its users already read in listings.
enum class text_form : uint8_t {
    none,     // no text of its own: a fallback
    special,  // dispatch on funct
    cop0,     // dispatch on rs
    alone,    // the mnemonic alone, whatever the other fields hold
    jump,     // target as %X, unshifted
    beq,      // rs,rt,immediate as %X, the raw field
    bne,      // rs,rt,byte offset as 0x%X (BNEZ rs,offset when rt is 0)
    imm_low,  // rt,rs,immediate as %x
    imm_up,   // rt,rs,immediate as %X
    lui,      // rt,immediate as %X
    mem_up,   // rt,immediate as %X(rs)
    mem_low,  // rt,immediate as %x(rs)
    lbu,      // rt,immediate as %x(number of rs as %x)
    jr,       // rs
    brk,      // code as %x
    rd_rs_rt, // rd,rs,rt
};

using enum text_form;

// A text's leading piece, with its blank when operands follow, and the form of what comes after.
struct text_cell {
    const char* mnemonic; // nullptr: no text of its own
    text_form form;
};

constexpr text_cell no_text = {nullptr, none};
constexpr text_cell by_funct = {nullptr, special};
constexpr text_cell by_rs = {nullptr, cop0};

// Indexed by op, and by funct for SPECIAL.
// clang-format off
constexpr text_cell primary_texts[64] = {
    /* 00 */ by_funct,           no_text,             {"J ", jump}, {"JAL ", jump},   {"BEQ ", beq},     {"BNE ", bne},    no_text, no_text,
    /* 08 */ {"ADDI ", imm_low}, {"ADDIU ", imm_low}, no_text,      no_text,          {"ANDI ", imm_up}, {"ORI ", imm_up}, no_text, {"LUI ", lui},
    /* 10 */ by_rs,              {"COP1", alone},     no_text,      no_text,          no_text,           no_text,          no_text, no_text,
    /* 18 */ no_text,            no_text,             no_text,      no_text,          no_text,           no_text,          no_text, no_text,
    /* 20 */ {"LB ", mem_low},   no_text,             no_text,      {"LW ", mem_up},  {"LBU ", lbu},     no_text,          no_text, no_text,
    /* 28 */ no_text,            no_text,             no_text,      {"SW ", mem_low}, no_text,           no_text,          no_text, no_text,
    /* 30 */ no_text,            no_text,             no_text,      no_text,          no_text,           no_text,          no_text, {"LD ", mem_low},
    /* 38 */ no_text,            no_text,             no_text,      no_text,          no_text,           no_text,          no_text, no_text,
};

constexpr text_cell special_texts[64] = {
    /* 00 */ {"NOP", alone},  no_text,          no_text,         no_text,         no_text,           no_text,           no_text,            no_text,
    /* 08 */ {"JR ", jr},     no_text,          no_text,         no_text,         no_text,           {"BREAK ", brk},   no_text,            {"SYNC", alone},
    /* 10 */ {"MFHI", alone}, {"MTHI", alone},  {"MFLO", alone}, {"MTLO", alone}, {"DSLLV", alone},  no_text,           {"DSRLV", alone},   {"DSRAV", alone},
    /* 18 */ {"MULT", alone}, {"MULTU", alone}, {"DIV", alone},  {"DIVU", alone}, no_text,           no_text,           {"DDIV", alone},    {"DDIVU", alone},
    /* 20 */ {"ADD", alone},  {"ADDU", alone},  no_text,         no_text,         {"AND", alone},    {"OR ", rd_rs_rt}, {"XOR ", rd_rs_rt}, {"NOR ", rd_rs_rt},
    /* 28 */ no_text,         no_text,          no_text,         no_text,         {"DADD", alone},   {"DADDU", alone},  {"DSUB", alone},    {"DSUBU", alone},
    /* 30 */ no_text,         no_text,          no_text,         no_text,         no_text,           no_text,           no_text,            no_text,
    /* 38 */ {"DSLL", alone}, no_text,          {"DSRL", alone}, {"DSRA", alone}, {"DSLL32", alone}, no_text,           {"DSRL32", alone},  {"DSRA32", alone},
};
// clang-format on

// The texts against instruction_table.h: a mnemonic is the name of its cell in capitals, with a
// blank exactly when operands follow, so a cell that slips out of place does not compile. Every
// SLL reads NOP here, whatever its fields.
constexpr bool cell_in_place(const text_cell& cell, const char* name, text_form without_text) {
    if (!cell.mnemonic) return cell.form == without_text;
    if (cell.form == none || cell.form == special || cell.form == cop0) return false;
    return cell.form == alone ? spells_in_capitals(cell.mnemonic, {name})
                              : spells_in_capitals(cell.mnemonic, {name, " "});
}

constexpr bool primary_texts_in_place() {
    for (unsigned op = 0; op < 64; ++op) {
        text_form without_text = op == opcode::special ? special : op == opcode::cop0 ? cop0 : none;
        if (!cell_in_place(primary_texts[op], opcode_names[op], without_text)) return false;
    }
    return true;
}

constexpr bool special_texts_in_place() {
    for (unsigned funct = 0; funct < 64; ++funct) {
        const char* name = funct == special_fn::sll ? "nop" : special_names[funct];
        if (!cell_in_place(special_texts[funct], name, none)) return false;
    }
    return true;
}

static_assert(primary_texts_in_place());
static_assert(special_texts_in_place());

// Each cell's mnemonic as a piece, its blank included where operands follow.
template <unsigned size> constexpr piece_table<size> make_mnemonic_pieces(const text_cell (&cells)[size]) {
    piece_table<size> pieces{};
    for (unsigned i = 0; i < size; ++i)
        pieces.piece[i] = make_piece({cells[i].mnemonic ? cells[i].mnemonic : ""});
    return pieces;
}
constexpr piece_table<64> primary_pieces = make_mnemonic_pieces(primary_texts);
constexpr piece_table<64> special_pieces = make_mnemonic_pieces(special_texts);

// The registers' pieces, each with the comma that follows it when another operand comes.
constexpr piece_table<32> gpr_pieces = make_pieces(gpr_names, ',');
constexpr piece_table<32> cop0_pieces = make_pieces(cop0_short_names, ',');

constexpr text_piece bnez_piece = make_piece({"BNEZ "}), mtc0_piece = make_piece({"MTC0 "}),
                     mfc0_piece = make_piece({"MFC0 "}), hex_prefix = make_piece({"0x"});
constexpr text_piece op_piece = make_piece({"Op: "}), rs_piece = make_piece({" rs: "}),
                     funct_piece = make_piece({" Funct: "}), unknown_piece = make_piece({"Unknown 1:"});

// The longest text is 20 characters; the room to spare means no word can fill it.
text_under_way<79> text;

void start_text(const text_piece& mnemonic) {
    text.length = 0;
    put_piece(text, mnemonic);
}

sized_text finished() {
    return {finish_text(text), text.length};
}

// Hexadecimal without "0x", in capitals or lower case as each form has it.
void append_hex(uint32_t value, bool capitals = true) {
    put_number(text, packed_hex(value, capitals));
}

void append_gpr(uint32_t number, bool followed = false) {
    put_piece(text, gpr_pieces.piece[number], followed);
}

void append_registers(uint32_t first, uint32_t second) {
    append_gpr(first, true);
    append_gpr(second);
}

// Loads and stores read offset(base).
void append_offset_and_base(bool capitals) {
    append_gpr(disasm_instr.rt, true);
    append_hex(disasm_instr.immediate, capitals);
    put_char(text, '(');
    append_gpr(disasm_instr.rs);
    put_char(text, ')');
}

// A word with no text of its own: its fields in hexadecimal after their names,
// "Op: 10 rs: 3" or "Unknown 1:3F".
sized_text fallback(const text_piece& first_name, uint32_t first) {
    start_text(first_name);
    append_hex(first);
    return finished();
}
sized_text fallback(const text_piece& first_name, uint32_t first, const text_piece& second_name,
                    uint32_t second) {
    start_text(first_name);
    append_hex(first);
    put_piece(text, second_name);
    append_hex(second);
    return finished();
}

sized_text cop0_text() {
    const instruction_fields& in = disasm_instr;
    if (in.rs == cop_rs::mt) {
        // The register written comes first, as in every other text here.
        start_text(mtc0_piece);
        put_piece(text, cop0_pieces.piece[in.rd], true);
        append_gpr(in.rt);
        return finished();
    }
    if (in.rs == cop_rs::mf) {
        start_text(mfc0_piece);
        append_gpr(in.rt, true);
        put_piece(text, cop0_pieces.piece[in.rd]);
        return finished();
    }
    return fallback(op_piece, in.op, rs_piece, in.rs);
}

sized_text operand_text(const text_piece& mnemonic, text_form form) {
    const instruction_fields& in = disasm_instr;
    start_text(mnemonic);
    switch (form) {
    case jump:
        append_hex(in.target);
        break;
    case beq:
        append_gpr(in.rs, true);
        append_gpr(in.rt, true);
        append_hex(in.immediate);
        break;
    case bne: {
        // The branch distance in bytes, so a backward branch reads as a negative 32-bit number.
        uint32_t offset = low_half(sign_extend_16(in.immediate)) * 4u;
        if (in.rt == 0) {
            start_text(bnez_piece);
            append_gpr(in.rs, true);
        } else {
            append_gpr(in.rs, true);
            append_gpr(in.rt, true);
        }
        put_piece(text, hex_prefix);
        append_hex(offset);
        break;
    }
    case imm_low:
    case imm_up:
        append_gpr(in.rt, true);
        append_gpr(in.rs, true);
        append_hex(in.immediate, form != imm_low);
        break;
    case lui:
        append_gpr(in.rt, true);
        append_hex(in.immediate);
        break;
    case mem_up:
        append_offset_and_base(true);
        break;
    case mem_low:
        append_offset_and_base(false);
        break;
    case lbu:
        // LBU names its base by number, not by name.
        append_gpr(in.rt, true);
        append_hex(in.immediate, false);
        put_char(text, '(');
        append_hex(in.rs, false);
        put_char(text, ')');
        break;
    case jr:
        append_gpr(in.rs);
        break;
    case brk:
        append_hex(in.code, false);
        break;
    case rd_rs_rt:
        append_gpr(in.rd, true);
        append_registers(in.rs, in.rt);
        break;
    case none:
    case special:
    case cop0:
    case alone:
        break;
    }
    return finished();
}

} // namespace

sized_text disassemble_instruction_sized() {
    const instruction_fields& in = disasm_instr;
    const text_cell& cell = primary_texts[in.op];
    switch (cell.form) {
    case special: {
        const text_cell& special_cell = special_texts[in.funct];
        if (special_cell.form == none) return fallback(op_piece, in.op, funct_piece, in.funct);
        if (special_cell.form == alone) return {special_cell.mnemonic, special_pieces.piece[in.funct].length};
        return operand_text(special_pieces.piece[in.funct], special_cell.form);
    }
    case cop0:
        return cop0_text();
    case none:
        return fallback(unknown_piece, in.op);
    case alone:
        return {cell.mnemonic, primary_pieces.piece[in.op].length};
    default:
        return operand_text(primary_pieces.piece[in.op], cell.form);
    }
}

const char* disassemble_instruction() {
    return disassemble_instruction_sized().text;
}
