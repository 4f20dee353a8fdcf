#include "disasm/disassembler.h"

#include <cstring>

#include "disasm/number_text.h"
#include "disasm/register_names.h"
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

// The longest text is 20 characters; the room to spare means no word can fill it.
char text_buffer[80];
size_t text_length;

// What fits, always terminated. By hand: the pieces are a few characters each, fewer than a
// library call costs.
void append(const char* piece) {
    size_t length = text_length; // held apart from the characters, which may alias it
    while (*piece != '\0' && length < sizeof text_buffer - 1)
        text_buffer[length++] = *piece++;
    text_buffer[length] = '\0';
    text_length = length;
}

void append_char(char c) {
    size_t length = text_length;
    if (length < sizeof text_buffer - 1) text_buffer[length++] = c;
    text_buffer[length] = '\0';
    text_length = length;
}

void start_text(const char* mnemonic) {
    text_length = 0;
    text_buffer[0] = '\0';
    append(mnemonic);
}

// Hexadecimal without "0x", in capitals or lower case as each form has it.
// Its 16 bytes in two moves where the whole number fits; the room past the longest text takes them.
void append_hex(uint32_t value, bool capitals = true) {
    number_text number = hex_text(value, capitals);
    size_t at = text_length;
    if (at + number.length > sizeof text_buffer - 1 || at + sizeof number.text > sizeof text_buffer)
        return append(number.text);
    std::memcpy(text_buffer + at, number.text, 8);
    std::memcpy(text_buffer + at + 8, number.text + 8, 8);
    text_length = at + number.length;
    text_buffer[text_length] = '\0';
}

void append_registers(uint32_t first, uint32_t second) {
    append(gpr_name(first));
    append_char(',');
    append(gpr_name(second));
}

// Loads and stores read offset(base).
void append_offset_and_base(bool capitals) {
    append(gpr_name(disasm_instr.rt));
    append_char(',');
    append_hex(disasm_instr.immediate, capitals);
    append_char('(');
    append(gpr_name(disasm_instr.rs));
    append_char(')');
}

// A word with no text of its own: its fields in hexadecimal after their names,
// "Op: 10 rs: 3" or "Unknown 1:3F".
const char* fallback(const char* first_name, uint32_t first, const char* second_name = nullptr,
                     uint32_t second = 0) {
    start_text(first_name);
    append_hex(first);
    if (second_name) {
        append(second_name);
        append_hex(second);
    }
    return text_buffer;
}

const char* cop0_text() {
    const instruction_fields& in = disasm_instr;
    if (in.rs == cop_rs::mt) {
        // The register written comes first, as in every other text here.
        start_text("MTC0 ");
        append(cop0_name(in.rd));
        append_char(',');
        append(gpr_name(in.rt));
        return text_buffer;
    }
    if (in.rs == cop_rs::mf) {
        start_text("MFC0 ");
        append(gpr_name(in.rt));
        append_char(',');
        append(cop0_name(in.rd));
        return text_buffer;
    }
    return fallback("Op: ", in.op, " rs: ", in.rs);
}

const char* operand_text(const char* mnemonic, text_form form) {
    const instruction_fields& in = disasm_instr;
    start_text(mnemonic);
    switch (form) {
    case jump:
        append_hex(in.target);
        break;
    case beq:
        append_registers(in.rs, in.rt);
        append_char(',');
        append_hex(in.immediate);
        break;
    case bne: {
        // The branch distance in bytes, so a backward branch reads as a negative 32-bit number.
        uint32_t offset = low_half(sign_extend_16(in.immediate)) * 4u;
        if (in.rt == 0) {
            start_text("BNEZ ");
            append(gpr_name(in.rs));
        } else {
            append_registers(in.rs, in.rt);
        }
        append_char(',');
        append_char('0');
        append_char('x');
        append_hex(offset);
        break;
    }
    case imm_low:
    case imm_up:
        append_registers(in.rt, in.rs);
        append_char(',');
        append_hex(in.immediate, form != imm_low);
        break;
    case lui:
        append(gpr_name(in.rt));
        append_char(',');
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
        append(gpr_name(in.rt));
        append_char(',');
        append_hex(in.immediate, false);
        append_char('(');
        append_hex(in.rs, false);
        append_char(')');
        break;
    case jr:
        append(gpr_name(in.rs));
        break;
    case brk:
        append_hex(in.code, false);
        break;
    case rd_rs_rt:
        append(gpr_name(in.rd));
        append_char(',');
        append_registers(in.rs, in.rt);
        break;
    case none:
    case special:
    case cop0:
    case alone:
        break;
    }
    return text_buffer;
}

} // namespace

const char* disassemble_instruction() {
    const instruction_fields& in = disasm_instr;
    const text_cell& cell = primary_texts[in.op];
    switch (cell.form) {
    case special: {
        const text_cell& special_cell = special_texts[in.funct];
        if (special_cell.form == none) return fallback("Op: ", in.op, " Funct: ", in.funct);
        if (special_cell.form == alone) return special_cell.mnemonic;
        return operand_text(special_cell.mnemonic, special_cell.form);
    }
    case cop0:
        return cop0_text();
    case none:
        return fallback("Unknown 1:", in.op);
    case alone:
        return cell.mnemonic;
    default:
        return operand_text(cell.mnemonic, cell.form);
    }
}
