// The console texts: names from instruction_table.h, and beside each opcode map a table of the
// operand forms objdump prints for its cells.
#include "disasm/console_disassembler.h"

#include <array>
#include <cstring>
#include <iterator>

#include "disasm/text_pieces.h"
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
// The fields of the word in hand, read where they are needed rather than split into a copy.
constexpr uint32_t rs_of(uint32_t word) {
    return word_rs(word);
}
constexpr uint32_t rt_of(uint32_t word) {
    return word_rt(word);
}
constexpr uint32_t rd_of(uint32_t word) {
    return word_rd(word);
}
constexpr uint32_t sa_of(uint32_t word) {
    return word_sa(word);
}

// Each cell's mnemonic, with the blank that follows it when operands come: its own name (from
// the instruction table, or its own where the table has none) and the alias that leaves r0 out.
struct cell_names {
    text_piece own;
    text_piece alias;
};
template <unsigned size> struct cell_name_table { cell_names cell[size]; };
template <unsigned size>
constexpr cell_name_table<size> make_cell_names(const form_cell (&forms)[size],
                                                const char* const (&names)[size]) {
    cell_name_table<size> cells{};
    for (unsigned i = 0; i < size; ++i) {
        const char* alias = forms[i].alias ? forms[i].alias : "";
        cells.cell[i] = {make_piece({named(names[i]) ? names[i] : alias}, ' '), make_piece({alias}, ' ')};
    }
    return cells;
}
constexpr cell_name_table<64> primary_names = make_cell_names(primary_forms, opcode_names);
constexpr cell_name_table<64> special_cell_names = make_cell_names(special_forms, special_names);
constexpr cell_name_table<32> regimm_cell_names = make_cell_names(regimm_forms, regimm_names);
constexpr cell_name_table<64> cop0_fn_cell_names = make_cell_names(cop0_fn_forms, cop0_fn_names);
constexpr piece_table<64> cop1_fn_pieces = make_pieces(cop1_fn_names, '\0');
constexpr piece_table<16> cop1_fmt_pieces = make_pieces(cop1_fmt_names, ' ', ".");

// "mf" + "c" + "0": mfc0, dmfc1, ctc2 ... for the moves (rs below cop_rs::bc); "bc" + "1" + "tl".
struct coprocessor_names {
    text_piece moves[cop_rs::bc];
    text_piece branches[std::size(bc_names)];
    text_piece operation; // "c1" for a word of its operations objdump does not name
};
constexpr coprocessor_names make_coprocessor_names(unsigned coprocessor) {
    const char digit[2] = {static_cast<char>('0' + coprocessor), '\0'};
    coprocessor_names names{};
    for (unsigned rs = 0; rs < cop_rs::bc; ++rs)
        names.moves[rs] = make_piece({cop_rs_names[rs], "c", digit}, ' ');
    for (unsigned rt = 0; rt < std::size(bc_names); ++rt)
        names.branches[rt] = make_piece({cop_rs_names[cop_rs::bc], digit, bc_names[rt]}, ' ');
    names.operation = make_piece({"c", digit}, ' ');
    return names;
}
constexpr coprocessor_names coprocessor_pieces[3] = {make_coprocessor_names(0), make_coprocessor_names(1),
                                                     make_coprocessor_names(2)};
static_assert(cop_rs::mf < cop_rs::bc && cop_rs::dmt < cop_rs::bc && cop_rs::ct < cop_rs::bc);

// Words objdump names by their upper half before any table, with the offset as the only operand:
// the branches that always go.
struct always_branch {
    uint32_t upper_half;
    text_piece name;
};
constexpr uint32_t upper_half_of(uint32_t op, uint32_t rs, uint32_t rt) {
    return op << 26 | rs << 21 | rt << 16;
}
constexpr always_branch always_branches[] = {
    {upper_half_of(opcode::beq, 0, 0), make_piece({"b"}, ' ')},
    {upper_half_of(opcode::regimm, 0, regimm_rt::bgez), make_piece({"b"}, ' ')},
    {upper_half_of(opcode::regimm, 0, regimm_rt::bgezal), make_piece({"bal"}, ' ')},
};

// Shifts of r0 into r0 that objdump names on their own, by sa; SYNC's stype 16 likewise.
constexpr unsigned ssnop_sa = 1, ehb_sa = 3, sync_p_stype = 16;
constexpr text_piece nop_piece = make_piece({"nop"}), ssnop_piece = make_piece({"ssnop"}),
                     ehb_piece = make_piece({"ehb"}), sync_p_piece = make_piece({"sync.p"});
constexpr text_piece word_piece = make_piece({".word"}, ' ');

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

// The operands' pieces, each with the comma that follows it when another operand comes.
constexpr piece_table<32> gpr_pieces = make_pieces(gpr_names, ',');
constexpr piece_table<32> base_pieces = make_pieces(gpr_names, '\0', "(", ")"); // offset(base)
constexpr piece_table<32> cop0_pieces = make_pieces(cop0_names, '\0');
constexpr piece_table<32> fpr_pieces = make_numbered_pieces("$f", ',');
constexpr piece_table<32> dollar_pieces = make_numbered_pieces("$", ',');
constexpr text_piece fir_piece = make_piece({"c1_fir"}), fcsr_piece = make_piece({"c1_fcsr"});
constexpr text_piece hex_prefix = make_piece({"0x"});
static_assert(cop0_pieces.piece[2].length == 11 && fpr_pieces.piece[31].length == 4 &&
              fpr_pieces.piece[31].text[4] == ',');

// The longest text is within the limit, which the length never passes.
text_under_way<console_text_limit> text;

// A new text with the mnemonic, and its blank when operands follow.
void start(const text_piece& name, bool followed) {
    text.length = 0;
    put_piece(text, name, followed);
}

sized_text finished() {
    return {finish_text(text), text.length};
}

void append_gpr(uint32_t number, bool followed = false) {
    put_piece(text, gpr_pieces.piece[number & 31], followed);
}

// objdump's numbers: "0x" and lower-case digits, or decimal.
void append_hex(uint32_t value) {
    put_piece(text, hex_prefix);
    put_number(text, packed_hex(value, false));
}

void append_signed(uint16_t immediate) {
    put_number(text, packed_decimal(static_cast<int16_t>(immediate)));
}

void comma() {
    put_char(text, ',');
}

sized_text word_text(uint32_t word) {
    start(word_piece, true);
    append_hex(word);
    return finished();
}

// The operation bits of a coprocessor word objdump does not name: "c1 0x486000".
sized_text cop_operation_text(uint32_t word) {
    start(coprocessor_pieces[word_op(word) - opcode::cop0].operation, true);
    append_hex(word & 0x1FFFFFFu);
    return finished();
}

uint32_t branch_target(uint32_t word, uint32_t address) {
    return address + 4 + (low_half(sign_extend_16(word_immediate(word))) << 2);
}

void append_memory(uint16_t offset, uint32_t base) {
    append_signed(offset);
    put_piece(text, base_pieces.piece[base & 31]);
}

void append_fpr(uint32_t number, bool followed = false) {
    put_piece(text, fpr_pieces.piece[number & 31], followed);
}

// The register a coprocessor move names: coprocessor 0's by name, the FPU's as $f, COP2's by
// number; control registers by number except the FPU's two.
void append_cop_register(unsigned coprocessor, form operands, uint32_t number) {
    if (operands == move_control) {
        if (coprocessor == 1 && number == fpu_implementation) return put_piece(text, fir_piece);
        if (coprocessor == 1 && number == fpu_control_status) return put_piece(text, fcsr_piece);
        return put_piece(text, dollar_pieces.piece[number & 31]);
    }
    if (coprocessor == 0) return put_piece(text, cop0_pieces.piece[number & 31]);
    if (coprocessor == 1) return append_fpr(number);
    put_piece(text, dollar_pieces.piece[number & 31]);
}

// The operands of every form but the dispatching ones and cop_operation.
void append_operands(form operands, uint32_t word, uint32_t address) {
    switch (operands) {
    case jump:
        return append_hex(((address + 4) & 0xF0000000u) | (word_target(word) << 2));
    case rs_rt_target:
        append_gpr(rs_of(word), true);
        append_gpr(rt_of(word), true);
        return append_hex(branch_target(word, address));
    case rs_target:
    case rs_target_rt0:
        append_gpr(rs_of(word), true);
        return append_hex(branch_target(word, address));
    case rt_rs_signed:
    case rt_rs_hex:
        append_gpr(rt_of(word), true);
        append_gpr(rs_of(word), true);
        if (operands == rt_rs_signed) return append_signed(word_immediate(word));
        return append_hex(word_immediate(word));
    case rt_hex_rs0:
        append_gpr(rt_of(word), true);
        return append_hex(word_immediate(word));
    case rt_memory:
        append_gpr(rt_of(word), true);
        return append_memory(word_immediate(word), rs_of(word));
    case fpr_memory:
        append_fpr(rt_of(word), true);
        return append_memory(word_immediate(word), rs_of(word));
    case cop2_memory:
        put_piece(text, dollar_pieces.piece[rt_of(word)], true);
        return append_memory(word_immediate(word), rs_of(word));
    case cache_memory:
        append_hex(rt_of(word));
        comma();
        return append_memory(word_immediate(word), rs_of(word));
    case rd_rt_sa:
        append_gpr(rd_of(word), true);
        append_gpr(rt_of(word), true);
        return append_hex(sa_of(word));
    case rd_rt_rs:
        append_gpr(rd_of(word), true);
        append_gpr(rt_of(word), true);
        return append_gpr(rs_of(word));
    case rd_rs_rt:
        append_gpr(rd_of(word), true);
        append_gpr(rs_of(word), true);
        return append_gpr(rt_of(word));
    case zero_rs_rt:
        append_gpr(0, true);
        [[fallthrough]];
    case rs_rt:
        append_gpr(rs_of(word), true);
        return append_gpr(rt_of(word));
    case rs_only:
        return append_gpr(rs_of(word));
    case rd_only:
        return append_gpr(rd_of(word));
    case jalr_rd_rs:
        if (rd_of(word) != ra) append_gpr(rd_of(word), true);
        return append_gpr(rs_of(word));
    case code_20:
        return append_hex((word >> 6) & 0xFFFFFu);
    case code_10_10: {
        append_hex((word >> 16) & 0x3FFu);
        uint32_t second = (word >> 6) & 0x3FFu;
        if (second == 0) return;
        comma();
        return append_hex(second);
    }
    case rs_rt_code: {
        append_gpr(rs_of(word), true);
        uint32_t code = (word >> 6) & 0x3FFu;
        append_gpr(rt_of(word), code != 0);
        if (code == 0) return;
        return append_hex(code);
    }
    case rs_signed:
        append_gpr(rs_of(word), true);
        return append_signed(word_immediate(word));
    case fd_fs_ft:
        append_fpr(sa_of(word), true);
        append_fpr(rd_of(word), true);
        return append_fpr(rt_of(word));
    case fd_fs:
        append_fpr(sa_of(word), true);
        return append_fpr(rd_of(word));
    case fs_ft:
        append_fpr(rd_of(word), true);
        return append_fpr(rt_of(word));
    default:
        return;
    }
}

// The codes of SYSCALL, BREAK and the traps are left out when zero, so these forms have
// operands only sometimes.
bool has_operands(form operands, uint32_t word) {
    switch (operands) {
    case alone:
    case cop_alone:
        return false;
    case code_20:
    case code_10_10:
        return ((word >> 6) & 0xFFFFFu) != 0;
    default:
        return true;
    }
}

sized_text cell_text(const form_cell& cell, const cell_names& names, uint32_t word, uint32_t address) {
    if ((word & zero_bits(cell.operands)) != 0) return word_text(word);
    bool zero_rs = cell.when == when_zero::rs && rs_of(word) == 0;
    bool zero_rt = cell.when == when_zero::rt && rt_of(word) == 0;
    if (!zero_rs && !zero_rt) {
        bool operands = has_operands(cell.operands, word);
        start(names.own, operands);
        if (operands) append_operands(cell.operands, word, address);
        return finished();
    }
    // The alias leaves out the register that is r0.
    start(names.alias, true);
    switch (cell.operands) {
    case rs_rt_target:
        append_gpr(rs_of(word), true);
        append_hex(branch_target(word, address));
        break;
    case rt_rs_signed:
    case rt_rs_hex:
        append_gpr(rt_of(word), true);
        if (cell.operands == rt_rs_signed)
            append_signed(word_immediate(word));
        else
            append_hex(word_immediate(word));
        break;
    default: // rd_rs_rt: MOVE rd,rs or NEG rd,rt
        append_gpr(rd_of(word), true);
        append_gpr(zero_rs ? rt_of(word) : rs_of(word));
        break;
    }
    return finished();
}

sized_text fpu_operation_text(uint32_t word) {
    uint32_t funct = word_funct(word);
    const fpu_cell& cell = cop1_fn_forms[funct];
    uint32_t format = rs_of(word) - cop_rs::co;
    if (cell.operands == none || (cell.formats >> format & 1) == 0 || (word & zero_bits(cell.operands)) != 0)
        return cop_operation_text(word);
    start(cop1_fn_pieces.piece[funct], false);
    put_piece(text, cop1_fmt_pieces.piece[format], true);
    append_operands(cell.operands, word, 0);
    return finished();
}

sized_text coprocessor_text(uint32_t word, uint32_t address) {
    unsigned coprocessor = word_op(word) - opcode::cop0;
    const coprocessor_names& names = coprocessor_pieces[coprocessor];
    uint32_t rs = rs_of(word);
    const form_cell& cell = cop_rs_forms[rs];
    switch (cell.operands) {
    case move_register:
    case move_control:
        if ((word & low_11_bits) != 0) return word_text(word);
        start(names.moves[rs], true);
        append_gpr(rt_of(word), true);
        append_cop_register(coprocessor, cell.operands, rd_of(word));
        return finished();
    case cop_branch:
        if (rt_of(word) >= std::size(bc_names)) return word_text(word);
        start(names.branches[rt_of(word)], true);
        append_hex(branch_target(word, address));
        return finished();
    case cop_operation:
        if (coprocessor == 1) return fpu_operation_text(word);
        if (coprocessor == 0) {
            uint32_t funct = word_funct(word);
            const form_cell& operation = cop0_fn_forms[funct];
            if (operation.operands != none && (word & zero_bits(operation.operands)) == 0)
                return cell_text(operation, cop0_fn_cell_names.cell[funct], word, address);
        }
        return cop_operation_text(word);
    default:
        return word_text(word);
    }
}

// SLL and SYNC words objdump names as a whole; nullptr for any other.
const text_piece* whole_word_name(uint32_t word) {
    if (word_op(word) != opcode::special || (word & (rs_bits | rt_bits | rd_bits)) != 0) return nullptr;
    uint32_t funct = word_funct(word), sa = sa_of(word);
    if (funct == special_fn::sll) {
        if (sa == 0) return &nop_piece;
        if (sa == ssnop_sa) return &ssnop_piece;
        if (sa == ehb_sa) return &ehb_piece;
    }
    if (funct == special_fn::sync && sa == sync_p_stype) return &sync_p_piece;
    return nullptr;
}

} // namespace

sized_text disassemble_console_sized(uint32_t word, uint32_t address) {
    if (const text_piece* name = whole_word_name(word)) {
        start(*name, false);
        return finished();
    }
    for (const always_branch& branch : always_branches)
        if ((word & 0xFFFF0000u) == branch.upper_half) {
            start(branch.name, true);
            append_hex(branch_target(word, address));
            return finished();
        }
    const form_cell& cell = primary_forms[word_op(word)];
    uint32_t funct = word_funct(word), rt = rt_of(word);
    switch (cell.operands) {
    case by_funct:
        if (special_forms[funct].operands == none) return word_text(word);
        return cell_text(special_forms[funct], special_cell_names.cell[funct], word, address);
    case by_rt:
        if (regimm_forms[rt].operands == none) return word_text(word);
        return cell_text(regimm_forms[rt], regimm_cell_names.cell[rt], word, address);
    case by_cop_rs:
        return coprocessor_text(word, address);
    case none:
        return word_text(word);
    default:
        return cell_text(cell, primary_names.cell[word_op(word)], word, address);
    }
}

const char* disassemble_console(uint32_t word, uint32_t address) {
    return disassemble_console_sized(word, address).text;
}
