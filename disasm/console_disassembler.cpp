// The console texts: names from instruction_table.h, and beside each opcode map a table of the
// operand forms objdump prints for its cells.
#include "disasm/console_disassembler.h"

#include <array>
#include <cstring>
#include <iterator>

#include "disasm/number_text.h"
#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/instruction_table.h"

namespace {

// How the operands follow the name, in objdump's syntax; each form also says which fields must
// be zero for the word to be the instruction (zero_bits below).
enum class form : uint8_t {
    none,          // no instruction: ".word", or "cN" inside a coprocessor operation
    by_funct,      // SPECIAL: bits 5..0 choose
    by_rt,         // REGIMM: bits 20..16 choose
    by_cop_rs,     // COP0 to COP2: bits 25..21 choose
    jump,          // target in the 256 MB region of the delay slot
    rs_rt_target,  // rs,rt,target
    rs_target,     // rs,target (REGIMM: rt chooses the instruction)
    rs_target_rt0, // rs,target with rt zero
    rt_rs_signed,  // rt,rs,-5
    rt_rs_hex,     // rt,rs,0xfffb
    rt_hex_rs0,    // rt,0xb000 with rs zero
    rt_memory,     // rt,offset(base)
    fpr_memory,    // $ft,offset(base)
    cop2_memory,   // $rt,offset(base)
    cache_memory,  // operation,offset(base)
    rd_rt_sa,      // rd,rt,0x1f with rs zero
    rd_rt_rs,      // rd,rt,rs with sa zero
    rd_rs_rt,      // rd,rs,rt with sa zero
    zero_rs_rt,    // zero,rs,rt: objdump names the divides' destination
    rs_rt,         // with rd and sa zero
    rs_only,       // with rt, rd and sa zero
    rd_only,       // with rs, rt and sa zero
    jalr_rd_rs,    // rd,rs, or rs alone when rd is ra; rt and sa zero
    code_20,       // syscall's code, when not zero
    code_10_10,    // break's two codes, the second when not zero
    rs_rt_code,    // a trap's registers, and its code when not zero
    rs_signed,     // a trap's register and immediate
    alone,         // the name only, bits 25..6 zero
    cop_alone,     // the name only, bits 24..6 zero
    move_register, // rt,register of the coprocessor; bits 10..0 zero
    move_control,  // rt,control register of the coprocessor; bits 10..0 zero
    cop_branch,    // target; bits 20..16 choose
    cop_operation, // bits 24..0 belong to the coprocessor
    fd_fs_ft,      // $fd,$fs,$ft
    fd_fs,         // $fd,$fs with ft zero
    fs_ft,         // $fs,$ft with fd zero
};

using enum form;

// objdump's shorter name for a cell when one of its registers is r0, which it then leaves out:
// LI for ADDIU and ORI from r0, MOVE, NEG, BEQZ and the like.
enum class when_zero : uint8_t { never, rs, rt };

// Not an aggregate, so a table row can list bare forms.
struct form_cell {
    constexpr form_cell(form operands_) : operands(operands_) {}
    constexpr form_cell(form operands_, const char* alias_, when_zero when_ = when_zero::never)
        : operands(operands_), alias(alias_), when(when_) {}

    form operands;
    const char* alias = nullptr; // for a cell the VR4300 leaves empty: objdump's own name
    when_zero when = when_zero::never;
};

constexpr form_cell li = {rt_rs_signed, "li", when_zero::rs};
constexpr form_cell li_hex = {rt_rs_hex, "li", when_zero::rs};
constexpr form_cell move = {rd_rs_rt, "move", when_zero::rt};
constexpr form_cell rs_rt_beqz = {rs_rt_target, "beqz", when_zero::rt};
constexpr form_cell rs_rt_bnez = {rs_rt_target, "bnez", when_zero::rt};
constexpr form_cell rs_rt_beqzl = {rs_rt_target, "beqzl", when_zero::rt};
constexpr form_cell rs_rt_bnezl = {rs_rt_target, "bnezl", when_zero::rt};
constexpr form_cell neg(const char* alias) {
    return {rd_rs_rt, alias, when_zero::rs};
}

// Indexed by op, by funct for SPECIAL, by rt for REGIMM, and by rs and funct for the coprocessors;
// the cells line up with the names in instruction_table.h.
// clang-format off
constexpr form_cell primary_forms[64] = {
    /* 00 */ by_funct,     by_rt,        jump,         jump,         rs_rt_beqz,  rs_rt_bnez,     rs_target_rt0, rs_target_rt0,
    /* 08 */ rt_rs_signed, li,           rt_rs_signed, rt_rs_signed, rt_rs_hex,   li_hex,         rt_rs_hex,     rt_hex_rs0,
    /* 10 */ by_cop_rs,    by_cop_rs,    by_cop_rs,    none,         rs_rt_beqzl, rs_rt_bnezl,    rs_target_rt0, rs_target_rt0,
    /* 18 */ rt_rs_signed, rt_rs_signed, rt_memory,    rt_memory,    none,        {jump, "jalx"}, none,          none,
    /* 20 */ rt_memory,    rt_memory,    rt_memory,    rt_memory,    rt_memory,   rt_memory,      rt_memory,     rt_memory,
    /* 28 */ rt_memory,    rt_memory,    rt_memory,    rt_memory,    rt_memory,   rt_memory,      rt_memory,     cache_memory,
    /* 30 */ rt_memory,    fpr_memory,   cop2_memory,  none,         rt_memory,   fpr_memory,     cop2_memory,   rt_memory,
    /* 38 */ rt_memory,    fpr_memory,   cop2_memory,  none,         rt_memory,   fpr_memory,     cop2_memory,   rt_memory,
};

constexpr form_cell special_forms[64] = {
    /* 00 */ rd_rt_sa,   none,       rd_rt_sa,   rd_rt_sa,    rd_rt_rs,   none,       rd_rt_rs,    rd_rt_rs,
    /* 08 */ rs_only,    jalr_rd_rs, none,       none,        code_20,    code_10_10, none,        alone,
    /* 10 */ rd_only,    rs_only,    rd_only,    rs_only,     rd_rt_rs,   none,       rd_rt_rs,    rd_rt_rs,
    /* 18 */ rs_rt,      rs_rt,      zero_rs_rt, zero_rs_rt,  rs_rt,      rs_rt,      zero_rs_rt,  zero_rs_rt,
    /* 20 */ rd_rs_rt,   move,       neg("neg"), neg("negu"), rd_rs_rt,   move,       rd_rs_rt,    rd_rs_rt,
    /* 28 */ none,       none,       rd_rs_rt,   rd_rs_rt,    rd_rs_rt,   move,       neg("dneg"), neg("dnegu"),
    /* 30 */ rs_rt_code, rs_rt_code, rs_rt_code, rs_rt_code,  rs_rt_code, none,       rs_rt_code,  none,
    /* 38 */ rd_rt_sa,   none,       rd_rt_sa,   rd_rt_sa,    rd_rt_sa,   none,       rd_rt_sa,    rd_rt_sa,
};

constexpr form_cell regimm_forms[32] = {
    /* 00 */ rs_target, rs_target, rs_target, rs_target, none,      none, none,      none,
    /* 08 */ rs_signed, rs_signed, rs_signed, rs_signed, rs_signed, none, rs_signed, none,
    /* 10 */ rs_target, rs_target, rs_target, rs_target, none,      none, none,      none,
    /* 18 */ none,      none,      none,      none,      none,      none, none,      none,
};

// The same for all three coprocessors; from cop_rs::co on the word is an operation.
constexpr form_cell cop_rs_forms[32] = {
    /* 00 */ move_register, move_register, move_control,  none,          move_register, move_register, move_control,  none,
    /* 08 */ cop_branch,    none,          none,          none,          none,          none,          none,          none,
    /* 10 */ cop_operation, cop_operation, cop_operation, cop_operation, cop_operation, cop_operation, cop_operation, cop_operation,
    /* 18 */ cop_operation, cop_operation, cop_operation, cop_operation, cop_operation, cop_operation, cop_operation, cop_operation,
};

// WAIT is a MIPS32 instruction the VR4300 lacks, but objdump names it for this machine too.
constexpr form_cell cop0_fn_forms[64] = {
    /* 00 */ none,                cop_alone, cop_alone, none, none, none, cop_alone, none,
    /* 08 */ cop_alone,           none,      none,      none, none, none, none,      none,
    /* 10 */ none,                none,      none,      none, none, none, none,      none,
    /* 18 */ cop_alone,           none,      none,      none, none, none, none,      none,
    /* 20 */ {cop_alone, "wait"}, none,      none,      none, none, none, none,      none,
    /* 28 */ none,                none,      none,      none, none, none, none,      none,
    /* 30 */ none,                none,      none,      none, none, none, none,      none,
    /* 38 */ none,                none,      none,      none, none, none, none,      none,
};
// clang-format on

// The formats a COP1 function takes, as bits by rs - cop_rs::co (S, D, W, L are 0, 1, 4, 5).
enum : uint32_t { single_bit = 1u << 0, double_bit = 1u << 1, word_bit = 1u << 4, long_bit = 1u << 5 };
constexpr uint32_t s_d = single_bit | double_bit;

struct fpu_cell {
    form operands;
    uint32_t formats;
};

constexpr fpu_cell fpu_none = {none, 0};
constexpr fpu_cell three = {fd_fs_ft, s_d};
constexpr fpu_cell two = {fd_fs, s_d};
constexpr fpu_cell compare = {fs_ft, s_d};
constexpr fpu_cell to_single = {fd_fs, double_bit | word_bit | long_bit};
constexpr fpu_cell to_double = {fd_fs, single_bit | word_bit | long_bit};

// A conversion never goes to its own format, and W and L convert only to S and D.
// clang-format off
constexpr fpu_cell cop1_fn_forms[64] = {
    /* 00 */ three,     three,     three,    three,    two,      two,      two,      two,
    /* 08 */ two,       two,       two,      two,      two,      two,      two,      two,
    /* 10 */ fpu_none,  fpu_none,  fpu_none, fpu_none, fpu_none, fpu_none, fpu_none, fpu_none,
    /* 18 */ fpu_none,  fpu_none,  fpu_none, fpu_none, fpu_none, fpu_none, fpu_none, fpu_none,
    /* 20 */ to_single, to_double, fpu_none, fpu_none, two,      two,      fpu_none, fpu_none,
    /* 28 */ fpu_none,  fpu_none,  fpu_none, fpu_none, fpu_none, fpu_none, fpu_none, fpu_none,
    /* 30 */ compare,   compare,   compare,  compare,  compare,  compare,  compare,  compare,
    /* 38 */ compare,   compare,   compare,  compare,  compare,  compare,  compare,  compare,
};
// clang-format on

// Every cell with a form has a name, from the instruction table or its own, and no name is left
// without a form, so a cell that slips out of place does not compile.
constexpr bool named(const char* name) {
    return name[0] != '\0';
}
template <unsigned size>
constexpr bool forms_match_names(const form_cell (&forms)[size], const char* const (&names)[size]) {
    for (unsigned i = 0; i < size; ++i) {
        bool has_form = forms[i].operands != none;
        bool own_name = forms[i].alias && forms[i].when == when_zero::never;
        if (has_form != (named(names[i]) || own_name) || (own_name && named(names[i]))) return false;
    }
    return true;
}
constexpr bool fpu_forms_match_names() {
    for (unsigned i = 0; i < 64; ++i)
        if ((cop1_fn_forms[i].operands != none) != named(cop1_fn_names[i])) return false;
    return true;
}
constexpr bool cop_forms_match_names() {
    for (unsigned rs = 0; rs < cop_rs::co; ++rs)
        if ((cop_rs_forms[rs].operands != none) != named(cop_rs_names[rs])) return false;
    return true;
}
// The dispatching cells, which the names cannot pin, sit where the table's numbers say.
constexpr bool dispatch_in_place() {
    return primary_forms[opcode::special].operands == by_funct &&
           primary_forms[opcode::regimm].operands == by_rt &&
           primary_forms[opcode::cop0].operands == by_cop_rs &&
           primary_forms[opcode::cop1].operands == by_cop_rs &&
           primary_forms[opcode::cop2].operands == by_cop_rs &&
           cop_rs_forms[cop_rs::bc].operands == cop_branch &&
           cop_rs_forms[cop_rs::co].operands == cop_operation;
}
static_assert(forms_match_names(primary_forms, opcode_names));
static_assert(forms_match_names(special_forms, special_names));
static_assert(forms_match_names(regimm_forms, regimm_names));
static_assert(forms_match_names(cop0_fn_forms, cop0_fn_names));
static_assert(fpu_forms_match_names() && cop_forms_match_names() && dispatch_in_place());

// The bits a form needs zero; with any of them set the word is no instruction.
constexpr uint32_t rs_bits = 0x1Fu << 21, rt_bits = 0x1Fu << 16, rd_bits = 0x1Fu << 11, sa_bits = 0x1Fu << 6;
constexpr uint32_t low_11_bits = 0x7FFu;

constexpr uint32_t zero_bits(form operands) {
    switch (operands) {
    case rs_target_rt0:
    case fd_fs:
        return rt_bits;
    case rt_hex_rs0:
    case rd_rt_sa:
        return rs_bits;
    case rd_rt_rs:
    case rd_rs_rt:
    case fs_ft:
        return sa_bits;
    case zero_rs_rt:
    case rs_rt:
        return rd_bits | sa_bits;
    case rs_only:
        return rt_bits | rd_bits | sa_bits;
    case rd_only:
        return rs_bits | rt_bits | sa_bits;
    case jalr_rd_rs:
        return rt_bits | sa_bits;
    case alone:
        return rs_bits | rt_bits | rd_bits | sa_bits;
    case cop_alone:
        return (rs_bits & ~(1u << 25)) | rt_bits | rd_bits | sa_bits; // bit 25 marks the operation
    case move_register:
    case move_control:
        return low_11_bits;
    default:
        return 0;
    }
}

// Words objdump names by their upper half before any table, with the offset as the only operand:
// the branches that always go.
struct always_branch {
    uint32_t upper_half;
    const char* name;
};
constexpr uint32_t upper_half_of(uint32_t op, uint32_t rs, uint32_t rt) {
    return op << 26 | rs << 21 | rt << 16;
}
constexpr always_branch always_branches[] = {
    {upper_half_of(opcode::beq, 0, 0), "b"},
    {upper_half_of(opcode::regimm, 0, regimm_rt::bgez), "b"},
    {upper_half_of(opcode::regimm, 0, regimm_rt::bgezal), "bal"},
};

// Shifts of r0 into r0 that objdump names on their own, by sa; SYNC's stype 16 likewise.
constexpr unsigned ssnop_sa = 1, ehb_sa = 3, sync_p_stype = 16;

// The o32 register names objdump gives, and the names of the R4000 coprocessor-0 set.
// clang-format off
constexpr const char* gpr_names[32] = {
    /* 00 */ "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3",
    /* 08 */ "t0",   "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    /* 10 */ "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7",
    /* 18 */ "t8",   "t9", "k0", "k1", "gp", "sp", "s8", "ra",
};
constexpr const char* cop0_names[32] = {
    /* 00 */ "c0_index",    "c0_random", "c0_entrylo0", "c0_entrylo1", "c0_context",  "c0_pagemask", "c0_wired",    "$7",
    /* 08 */ "c0_badvaddr", "c0_count",  "c0_entryhi",  "c0_compare",  "c0_sr",       "c0_cause",    "c0_epc",      "c0_prid",
    /* 10 */ "c0_config",   "c0_lladdr", "c0_watchlo",  "c0_watchhi",  "c0_xcontext", "$21",         "$22",         "$23",
    /* 18 */ "$24",         "$25",       "c0_ecc",      "c0_cacheerr", "c0_taglo",    "c0_taghi",    "c0_errorepc", "$31",
};
// clang-format on
constexpr unsigned fpu_implementation = 0, fpu_control_status = 31;

constexpr uint32_t ra = 31; // JALR's link register unless it names another

// A register's name padded to 16 bytes, with its length: it goes into a text in two moves.
struct padded_name {
    char text[16];
    uint8_t length;
};
template <unsigned size> constexpr std::array<padded_name, size> pad_names(const char* const (&names)[size]) {
    std::array<padded_name, size> padded{};
    for (unsigned i = 0; i < size; ++i) {
        uint8_t length = 0;
        while (names[i][length] != '\0') {
            padded[i].text[length] = names[i][length];
            ++length;
        }
        padded[i].length = length;
    }
    return padded;
}
constexpr std::array<padded_name, 32> gpr_pieces = pad_names(gpr_names);
constexpr std::array<padded_name, 32> cop0_pieces = pad_names(cop0_names);
static_assert(cop0_pieces[2].length == 11 && cop0_pieces[2].text[10] == '0' &&
              cop0_pieces[2].text[11] == '\0');

// The longest text is within the limit; the room after it takes a padded piece written whole at
// any length up to the limit, the characters after the terminator counting for nothing.
constexpr size_t text_capacity = console_text_limit;
char text_buffer[text_capacity + 16];
size_t text_length;

// What fits, always terminated. By hand: the pieces are a few characters each, fewer than a
// library call costs.
void append(const char* piece) {
    size_t length = text_length; // held apart from the characters, which may alias it
    while (*piece != '\0' && length < text_capacity)
        text_buffer[length++] = *piece++;
    text_buffer[length] = '\0';
    text_length = length;
}

void append_char(char c) {
    size_t length = text_length;
    if (length < text_capacity) text_buffer[length++] = c;
    text_buffer[length] = '\0';
    text_length = length;
}

// Sixteen bytes of a padded piece, of which length count, as two moves; as append would write it.
void append_padded(const char* text16, size_t length) {
    size_t at = text_length;
    if (at + length > text_capacity) return append(text16);
    std::memcpy(text_buffer + at, text16, 8);
    std::memcpy(text_buffer + at + 8, text16 + 8, 8);
    text_length = at + length;
    text_buffer[text_length] = '\0';
}

void append_number(const number_text& number) {
    append_padded(number.text, number.length);
}

// objdump's numbers: "0x" and lower-case digits, or decimal after a register's prefix.
void append_hex(uint32_t value) {
    append_char('0');
    append_char('x');
    append_number(hex_text(value, false));
}

void append_numbered(const char* prefix, uint32_t number) {
    append(prefix);
    append_number(decimal_text(static_cast<int32_t>(number)));
}

void append_signed(uint16_t immediate) {
    append_number(decimal_text(static_cast<int16_t>(immediate)));
}

void append_gpr(uint32_t number) {
    const padded_name& name = gpr_pieces[number & 31];
    append_padded(name.text, name.length);
}

void comma() {
    append_char(',');
}

// A new text with the mnemonic, put together from name and suffix.
void start(const char* name, const char* suffix = "") {
    text_length = 0;
    text_buffer[0] = '\0';
    append(name);
    append(suffix);
}
// Between the mnemonic and its operands, where objdump has a tab.
void blank() {
    append_char(' ');
}

const char* word_text(uint32_t word) {
    start(".word");
    blank();
    append_hex(word);
    return text_buffer;
}

// The operation bits of a coprocessor word objdump does not name: "c1 0x486000".
const char* cop_operation_text(const instruction_fields& in) {
    char name[4] = {'c', static_cast<char>('0' + (in.op - opcode::cop0)), '\0', '\0'};
    start(name);
    blank();
    append_hex(in.word & 0x1FFFFFFu);
    return text_buffer;
}

uint32_t branch_target(const instruction_fields& in, uint32_t address) {
    return address + 4 + (low_half(sign_extend_16(in.immediate)) << 2);
}

void append_target(uint32_t target) {
    append_hex(target);
}

void append_memory(uint16_t offset, uint32_t base) {
    append_signed(offset);
    append_char('(');
    append_gpr(base);
    append_char(')');
}

void append_fpr(uint32_t number) {
    append_numbered("$f", number);
}

// The register a coprocessor move names: coprocessor 0's by name, the FPU's as $f, COP2's by
// number; control registers by number except the FPU's two.
void append_cop_register(unsigned coprocessor, form operands, uint32_t number) {
    if (operands == move_control) {
        if (coprocessor == 1 && number == fpu_implementation) return append("c1_fir");
        if (coprocessor == 1 && number == fpu_control_status) return append("c1_fcsr");
        return append_numbered("$", number);
    }
    if (coprocessor == 0) return append_padded(cop0_pieces[number].text, cop0_pieces[number].length);
    if (coprocessor == 1) return append_fpr(number);
    append_numbered("$", number);
}

// The operands of every form but the dispatching ones and cop_operation.
void append_operands(form operands, const instruction_fields& in, uint32_t address) {
    switch (operands) {
    case jump:
        return append_target(((address + 4) & 0xF0000000u) | (in.target << 2));
    case rs_rt_target:
        append_gpr(in.rs);
        comma();
        append_gpr(in.rt);
        comma();
        return append_target(branch_target(in, address));
    case rs_target:
    case rs_target_rt0:
        append_gpr(in.rs);
        comma();
        return append_target(branch_target(in, address));
    case rt_rs_signed:
    case rt_rs_hex:
        append_gpr(in.rt);
        comma();
        append_gpr(in.rs);
        comma();
        if (operands == rt_rs_signed) return append_signed(in.immediate);
        return append_hex(in.immediate);
    case rt_hex_rs0:
        append_gpr(in.rt);
        comma();
        return append_hex(in.immediate);
    case rt_memory:
        append_gpr(in.rt);
        comma();
        return append_memory(in.immediate, in.rs);
    case fpr_memory:
        append_fpr(in.rt);
        comma();
        return append_memory(in.immediate, in.rs);
    case cop2_memory:
        append_numbered("$", in.rt);
        comma();
        return append_memory(in.immediate, in.rs);
    case cache_memory:
        append_hex(in.rt);
        comma();
        return append_memory(in.immediate, in.rs);
    case rd_rt_sa:
        append_gpr(in.rd);
        comma();
        append_gpr(in.rt);
        comma();
        return append_hex(in.sa);
    case rd_rt_rs:
        append_gpr(in.rd);
        comma();
        append_gpr(in.rt);
        comma();
        return append_gpr(in.rs);
    case rd_rs_rt:
        append_gpr(in.rd);
        comma();
        append_gpr(in.rs);
        comma();
        return append_gpr(in.rt);
    case zero_rs_rt:
        append_gpr(0);
        comma();
        [[fallthrough]];
    case rs_rt:
        append_gpr(in.rs);
        comma();
        return append_gpr(in.rt);
    case rs_only:
        return append_gpr(in.rs);
    case rd_only:
        return append_gpr(in.rd);
    case jalr_rd_rs:
        if (in.rd != ra) {
            append_gpr(in.rd);
            comma();
        }
        return append_gpr(in.rs);
    case code_20:
        return append_hex((in.word >> 6) & 0xFFFFFu);
    case code_10_10: {
        append_hex(in.code);
        uint32_t second = (in.word >> 6) & 0x3FFu;
        if (second == 0) return;
        comma();
        return append_hex(second);
    }
    case rs_rt_code: {
        append_gpr(in.rs);
        comma();
        append_gpr(in.rt);
        uint32_t code = (in.word >> 6) & 0x3FFu;
        if (code == 0) return;
        comma();
        return append_hex(code);
    }
    case rs_signed:
        append_gpr(in.rs);
        comma();
        return append_signed(in.immediate);
    case fd_fs_ft:
        append_fpr(in.sa);
        comma();
        append_fpr(in.rd);
        comma();
        return append_fpr(in.rt);
    case fd_fs:
        append_fpr(in.sa);
        comma();
        return append_fpr(in.rd);
    case fs_ft:
        append_fpr(in.rd);
        comma();
        return append_fpr(in.rt);
    default:
        return;
    }
}

// The codes of SYSCALL, BREAK and the traps are left out when zero, so these forms have
// operands only sometimes.
bool has_operands(form operands, const instruction_fields& in) {
    switch (operands) {
    case alone:
    case cop_alone:
        return false;
    case code_20:
    case code_10_10:
        return ((in.word >> 6) & 0xFFFFFu) != 0;
    default:
        return true;
    }
}

const char* cell_text(const form_cell& cell, const char* name, const instruction_fields& in,
                      uint32_t address) {
    if ((in.word & zero_bits(cell.operands)) != 0) return word_text(in.word);
    bool zero_rs = cell.when == when_zero::rs && in.rs == 0;
    bool zero_rt = cell.when == when_zero::rt && in.rt == 0;
    if (!zero_rs && !zero_rt) {
        start(named(name) ? name : cell.alias);
        if (has_operands(cell.operands, in)) {
            blank();
            append_operands(cell.operands, in, address);
        }
        return text_buffer;
    }
    // The alias leaves out the register that is r0.
    start(cell.alias);
    blank();
    switch (cell.operands) {
    case rs_rt_target:
        append_gpr(in.rs);
        comma();
        append_target(branch_target(in, address));
        break;
    case rt_rs_signed:
    case rt_rs_hex:
        append_gpr(in.rt);
        comma();
        if (cell.operands == rt_rs_signed)
            append_signed(in.immediate);
        else
            append_hex(in.immediate);
        break;
    default: // rd_rs_rt: MOVE rd,rs or NEG rd,rt
        append_gpr(in.rd);
        comma();
        append_gpr(zero_rs ? in.rt : in.rs);
        break;
    }
    return text_buffer;
}

const char* fpu_operation_text(const instruction_fields& in) {
    const fpu_cell& cell = cop1_fn_forms[in.funct];
    uint32_t format = in.rs - cop_rs::co;
    if (cell.operands == none || (cell.formats >> format & 1) == 0 ||
        (in.word & zero_bits(cell.operands)) != 0)
        return cop_operation_text(in);
    start(cop1_fn_names[in.funct]);
    append_char('.');
    append(cop1_fmt_names[format]);
    blank();
    append_operands(cell.operands, in, 0);
    return text_buffer;
}

const char* coprocessor_text(const instruction_fields& in, uint32_t address) {
    unsigned coprocessor = in.op - opcode::cop0;
    const char digit[2] = {static_cast<char>('0' + coprocessor), '\0'};
    const form_cell& cell = cop_rs_forms[in.rs];
    switch (cell.operands) {
    case move_register:
    case move_control: {
        if ((in.word & low_11_bits) != 0) return word_text(in.word);
        // "mf" + "c" + "0": mfc0, dmfc1, ctc2 ...
        start(cop_rs_names[in.rs], "c");
        append(digit);
        blank();
        append_gpr(in.rt);
        comma();
        append_cop_register(coprocessor, cell.operands, in.rd);
        return text_buffer;
    }
    case cop_branch:
        if (in.rt >= std::size(bc_names)) return word_text(in.word);
        start(cop_rs_names[in.rs], digit);
        append(bc_names[in.rt]);
        blank();
        append_target(branch_target(in, address));
        return text_buffer;
    case cop_operation:
        if (coprocessor == 1) return fpu_operation_text(in);
        if (coprocessor == 0) {
            const form_cell& operation = cop0_fn_forms[in.funct];
            if (operation.operands != none && (in.word & zero_bits(operation.operands)) == 0)
                return cell_text(operation, cop0_fn_names[in.funct], in, address);
        }
        return cop_operation_text(in);
    default:
        return word_text(in.word);
    }
}

// SLL and SYNC words objdump names as a whole; nullptr for any other.
const char* whole_word_name(const instruction_fields& in) {
    if (in.op != opcode::special || (in.word & (rs_bits | rt_bits | rd_bits)) != 0) return nullptr;
    if (in.funct == special_fn::sll) {
        if (in.sa == 0) return "nop";
        if (in.sa == ssnop_sa) return "ssnop";
        if (in.sa == ehb_sa) return "ehb";
    }
    if (in.funct == special_fn::sync && in.sa == sync_p_stype) return "sync.p";
    return nullptr;
}

} // namespace

const char* disassemble_console(uint32_t word, uint32_t address) {
    instruction_fields in;
    split_instruction(word, in);
    if (const char* name = whole_word_name(in)) {
        start(name);
        return text_buffer;
    }
    for (const always_branch& branch : always_branches)
        if ((word & 0xFFFF0000u) == branch.upper_half) {
            start(branch.name);
            blank();
            append_target(branch_target(in, address));
            return text_buffer;
        }
    const form_cell& cell = primary_forms[in.op];
    switch (cell.operands) {
    case by_funct:
        if (special_forms[in.funct].operands == none) return word_text(word);
        return cell_text(special_forms[in.funct], special_names[in.funct], in, address);
    case by_rt:
        if (regimm_forms[in.rt].operands == none) return word_text(word);
        return cell_text(regimm_forms[in.rt], regimm_names[in.rt], in, address);
    case by_cop_rs:
        return coprocessor_text(in, address);
    case none:
        return word_text(word);
    default:
        return cell_text(cell, opcode_names[in.op], in, address);
    }
}
