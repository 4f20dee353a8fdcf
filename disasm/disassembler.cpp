#include "disasm/disassembler.h"

#include <cstdio>

#include "disasm/register_names.h"
#include "machine/cpu_state.h"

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

// The leading piece of each text, with its blank when operands follow, and beside it the form
// of what comes after; both indexed by op, and by funct for SPECIAL.
// clang-format off
constexpr const char* primary_mnemonics[64] = {
    /* 00 */ nullptr, nullptr,  "J ",    "JAL ",  "BEQ ",  "BNE ",  nullptr, nullptr,
    /* 08 */ "ADDI ", "ADDIU ", nullptr, nullptr, "ANDI ", "ORI ",  nullptr, "LUI ",
    /* 10 */ nullptr, "COP1",   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 18 */ nullptr, nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    /* 20 */ "LB ",   nullptr,  nullptr, "LW ",   "LBU ",  nullptr, nullptr, nullptr,
    /* 28 */ nullptr, nullptr,  nullptr, "SW ",   nullptr, nullptr, nullptr, nullptr,
    /* 30 */ nullptr, nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, "LD ",
    /* 38 */ nullptr, nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

constexpr text_form primary_forms[64] = {
    /* 00 */ special,  none,     jump, jump,     beq,      bne,      none, none,
    /* 08 */ imm_low,  imm_low,  none, none,     imm_up,   imm_up,   none, lui,
    /* 10 */ cop0,     alone,    none, none,     none,     none,     none, none,
    /* 18 */ none,     none,     none, none,     none,     none,     none, none,
    /* 20 */ mem_low,  none,     none, mem_up,   lbu,      none,     none, none,
    /* 28 */ none,     none,     none, mem_low,  none,     none,     none, none,
    /* 30 */ none,     none,     none, none,     none,     none,     none, mem_low,
    /* 38 */ none,     none,     none, none,     none,     none,     none, none,
};

constexpr const char* special_mnemonics[64] = {
    /* 00 */ "NOP",    nullptr, nullptr,  nullptr,  nullptr,  nullptr,  nullptr,  nullptr,
    /* 08 */ "JR ",    nullptr, nullptr,  nullptr,  nullptr,  "BREAK ", nullptr,  "SYNC",
    /* 10 */ "MFHI",   "MTHI",  "MFLO",   "MTLO",   "DSLLV",  nullptr,  "DSRLV",  "DSRAV",
    /* 18 */ "MULT",   "MULTU", "DIV",    "DIVU",   nullptr,  nullptr,  "DDIV",   "DDIVU",
    /* 20 */ "ADD",    "ADDU",  nullptr,  nullptr,  "AND",    "OR ",    "XOR ",   "NOR ",
    /* 28 */ nullptr,  nullptr, nullptr,  nullptr,  "DADD",   "DADDU",  "DSUB",   "DSUBU",
    /* 30 */ nullptr,  nullptr, nullptr,  nullptr,  nullptr,  nullptr,  nullptr,  nullptr,
    /* 38 */ "DSLL",   nullptr, "DSRL",   "DSRA",   "DSLL32", nullptr,  "DSRL32", "DSRA32",
};

constexpr text_form special_forms[64] = {
    /* 00 */ alone,    none,    none,     none,     none,     none,     none,     none,
    /* 08 */ jr,       none,    none,     none,     none,     brk,      none,     alone,
    /* 10 */ alone,    alone,   alone,    alone,    alone,    none,     alone,    alone,
    /* 18 */ alone,    alone,   alone,    alone,    none,     none,     alone,    alone,
    /* 20 */ alone,    alone,   none,     none,     alone,    rd_rs_rt, rd_rs_rt, rd_rs_rt,
    /* 28 */ none,     none,    none,     none,     alone,    alone,    alone,    alone,
    /* 30 */ none,     none,    none,     none,     none,     none,     none,     none,
    /* 38 */ alone,    none,    alone,    alone,    alone,    none,     alone,    alone,
};
// clang-format on

constexpr uint32_t cop0_move_from = 0;
constexpr uint32_t cop0_move_to = 4;

// The longest text is 20 characters; the room to spare means no word can fill it.
char text_buffer[80];
char number_buffer[16];
size_t text_length;

void append(const char* piece) {
    int written = std::snprintf(text_buffer + text_length, sizeof text_buffer - text_length, "%s", piece);
    if (written > 0) text_length += static_cast<size_t>(written);
    if (text_length >= sizeof text_buffer) text_length = sizeof text_buffer - 1;
}

void start_text(const char* mnemonic) {
    text_length = 0;
    text_buffer[0] = '\0';
    append(mnemonic);
}

void append_number(const char* format, uint32_t value) {
    std::snprintf(number_buffer, sizeof number_buffer, format, static_cast<unsigned>(value));
    append(number_buffer);
}

void append_registers(uint32_t first, uint32_t second) {
    append(gpr_name(first));
    append(",");
    append(gpr_name(second));
}

// Loads and stores read offset(base).
void append_offset_and_base(const char* offset_format) {
    append(gpr_name(disasm_instr.rt));
    append(",");
    append_number(offset_format, disasm_instr.immediate);
    append("(");
    append(gpr_name(disasm_instr.rs));
    append(")");
}

const char* fallback(const char* format, uint32_t first, uint32_t second) {
    std::snprintf(text_buffer, sizeof text_buffer, format, static_cast<unsigned>(first),
                  static_cast<unsigned>(second));
    return text_buffer;
}

const char* cop0_text() {
    const instruction_fields& in = disasm_instr;
    if (in.rs == cop0_move_to) {
        // The register written comes first, as in every other text here.
        start_text("MTC0 ");
        append(cop0_name(in.rd));
        append(",");
        append(gpr_name(in.rt));
        return text_buffer;
    }
    if (in.rs == cop0_move_from) {
        start_text("MFC0 ");
        append(gpr_name(in.rt));
        append(",");
        append(cop0_name(in.rd));
        return text_buffer;
    }
    return fallback("Op: %X rs: %X", in.op, in.rs);
}

const char* operand_text(const char* mnemonic, text_form form) {
    const instruction_fields& in = disasm_instr;
    start_text(mnemonic);
    switch (form) {
    case jump:
        append_number("%X", in.target);
        break;
    case beq:
        append_registers(in.rs, in.rt);
        append(",");
        append_number("%X", in.immediate);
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
        append(",");
        append_number("0x%X", offset);
        break;
    }
    case imm_low:
    case imm_up:
        append_registers(in.rt, in.rs);
        append(",");
        append_number(form == imm_low ? "%x" : "%X", in.immediate);
        break;
    case lui:
        append(gpr_name(in.rt));
        append(",");
        append_number("%X", in.immediate);
        break;
    case mem_up:
        append_offset_and_base("%X");
        break;
    case mem_low:
        append_offset_and_base("%x");
        break;
    case lbu:
        // LBU names its base by number, not by name.
        append(gpr_name(in.rt));
        append(",");
        append_number("%x", in.immediate);
        append("(");
        append_number("%x", in.rs);
        append(")");
        break;
    case jr:
        append(gpr_name(in.rs));
        break;
    case brk:
        append_number("%x", in.code);
        break;
    case rd_rs_rt:
        append(gpr_name(in.rd));
        append(",");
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
    switch (text_form form = primary_forms[in.op]) {
    case special: {
        text_form special_form = special_forms[in.funct];
        if (special_form == none) return fallback("Op: %X Funct: %X", in.op, in.funct);
        if (special_form == alone) return special_mnemonics[in.funct];
        return operand_text(special_mnemonics[in.funct], special_form);
    }
    case cop0:
        return cop0_text();
    case none:
        return fallback("Unknown 1:%X", in.op, 0);
    case alone:
        return primary_mnemonics[in.op];
    default:
        return operand_text(primary_mnemonics[in.op], form);
    }
}
