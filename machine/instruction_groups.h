// The cases of the interpreter, one file per instruction group (alu.h, branch.h and load_store.h,
// defined inline; cop.cpp), and the helpers they share.
// Each case reads its operands from the word it is handed (kept in a register, where the fields
// in decoded_instr would be read back from memory just after the split wrote them), changes
// cpu_state (and memory), sets pc and returns its step result. The inline cases below also come
// as templates over the Word (a word, or a decoded word's fields, already split in the decode
// cache) and the Flow they move, for the back-to-back passes of pass.cpp. The dispatch in
// interpreter.cpp records the name of the table cell before the case runs.
#pragma once
#include <cstdint>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/interpreter.h"

// Every case but the six control transfers ends here: pc moves on by exactly one word.
// The inline cases below move the pc of a Flow, any type with cpu_registers' pc, delay_slot_pc
// and delay_slot_pending: cpu_state itself, or a copy that a run of back-to-back passes keeps in
// registers across them (pass.cpp), where the one in cpu_state would be stored by one pass and
// loaded again by the next.
template <class Flow> inline int next_instruction(Flow& flow, int result = step_carried_out) {
    flow.pc += 4;
    return result;
}
inline int next_instruction(int result = step_carried_out) {
    return next_instruction(cpu_state, result);
}

// Coprocessor and system instructions (cop.cpp).
int op_mtc0(uint32_t word);
int op_abs(uint32_t word);
int op_breakpoint(uint32_t word);
int op_not_carried_out(uint32_t word);

// NOP, CACHE, SYNC and ABS with a format other than S or D: no cache, no pipeline, nothing to do.
// Inline: the words a program has not written are NOPs, and a run often goes through many.
template <class Word, class Flow> inline int op_ignored(const Word&, Flow& flow) {
    return next_instruction(flow);
}
inline int op_ignored(uint32_t word) {
    return op_ignored(word, cpu_state);
}

// The other groups are defined inline, so that a loop that runs them (the quiet tracer's) can
// have the common ones without a call.
#include "machine/alu.h"
#include "machine/branch.h"
#include "machine/load_store.h"

// The cases the quiet loop runs without a call, numbered from 1 by their place here; 0 stands for
// every other case, run through its cell. The common words of a program: its arithmetic, its
// loads and stores, its branches.
constexpr instruction_case_fn inline_cases[] = {
    nullptr, op_addi, op_addu, op_or,  op_xor, op_and, op_sll, op_srl, op_lui,     op_ori,
    op_andi, op_lw,   op_sw,   op_bne, op_beq, op_j,   op_jal, op_jr,  op_ignored,
};
constexpr unsigned inline_case_count = sizeof inline_cases / sizeof inline_cases[0];
// The number of NOP's case, for the slots of a decode cache that nothing has filled yet.
constexpr uint8_t ignored_inline_case = inline_case_count - 1;

constexpr uint8_t inline_case_number(instruction_case_fn perform) {
    for (unsigned number = 1; number < inline_case_count; ++number)
        if (inline_cases[number] == perform) return static_cast<uint8_t>(number);
    return 0;
}
// Whether number is perform's number; a parameter, so that a name with a Flow overload means the
// table's case.
constexpr bool is_inline_case(unsigned number, instruction_case_fn perform) {
    return inline_cases[number] == perform;
}
static_assert(is_inline_case(ignored_inline_case, op_ignored));

// Where the common cases of a pass take their operands from. Each field of the decoded word is
// one read, where the word in hand needs a shift and a mask; but under AddressSanitizer every read
// of a slot chosen by address is checked, and the shift is the cheaper of the two.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool pass_fields_from_slot = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pass_fields_from_slot = false;
#else
constexpr bool pass_fields_from_slot = true;
#endif
#else
constexpr bool pass_fields_from_slot = true;
#endif

// The case of a decoded word, with its operands taken from fields (the word itself, or the
// slot's split of it): the common ones inline, from a switch (one jump through a table of this
// function's own), every other one through its cell, with the word. The name is noted by the
// caller. The cases are called by name, not through inline_cases: a call through a pointer, even
// a constant one, carries UndefinedBehaviorSanitizer's check of the callee's type in the fuzzers'
// builds.
static_assert(is_inline_case(1, op_addi) && is_inline_case(2, op_addu) && is_inline_case(3, op_or) &&
              is_inline_case(4, op_xor) && is_inline_case(5, op_and) && is_inline_case(6, op_sll) &&
              is_inline_case(7, op_srl) && is_inline_case(8, op_lui) && is_inline_case(9, op_ori) &&
              is_inline_case(10, op_andi) && is_inline_case(11, op_lw) && is_inline_case(12, op_sw) &&
              is_inline_case(13, op_bne) && is_inline_case(14, op_beq) && is_inline_case(15, op_j) &&
              is_inline_case(16, op_jal) && is_inline_case(17, op_jr) && is_inline_case(18, op_ignored));
template <class Word>
[[gnu::always_inline]] inline int run_decoded_case(const decoded_word& decoded, const Word& fields,
                                                   uint32_t word) {
    static_assert(inline_case_count == 19);
    switch (decoded.inline_case) {
    case 0:
        return decoded.cell->perform(word);
    case 1:
        return op_addi(fields, cpu_state);
    case 2:
        return op_addu(fields, cpu_state);
    case 3:
        return op_or(fields, cpu_state);
    case 4:
        return op_xor(fields, cpu_state);
    case 5:
        return op_and(fields, cpu_state);
    case 6:
        return op_sll(fields, cpu_state);
    case 7:
        return op_srl(fields, cpu_state);
    case 8:
        return op_lui(fields, cpu_state);
    case 9:
        return op_ori(fields, cpu_state);
    case 10:
        return op_andi(fields, cpu_state);
    case 11:
        return op_lw(fields, cpu_state);
    case 12:
        return op_sw(fields, cpu_state);
    case 13:
        return op_bne(fields, cpu_state);
    case 14:
        return op_beq(fields, cpu_state);
    case 15:
        return op_j(fields, cpu_state);
    case 16:
        return op_jal(fields, cpu_state);
    case 17:
        return op_jr(fields, cpu_state);
    case 18:
        return op_ignored(fields, cpu_state);
    default: // no number past the table's: the switch then needs no check of its range
        __builtin_unreachable();
    }
}

// Carries out word, fetched from address, and returns its step result (0, 1 or -1). Inline, so
// the execute stage hands the word it has just fetched straight on rather than through memory.
// The address only chooses the slot: any address gives the word's own decoding. After a fetch
// that recorded "Reading" a cell without a name records none; a whole pass that recorded nothing
// before (name_always) records the cell's name or "Reading".
template <bool name_always = false>
[[gnu::always_inline]] inline int execute_word_at(uint32_t address, uint32_t word) {
    // Before the instruction, not after: a result written to r0 stays visible until the next step.
    cpu_state.gpr[0] = 0;
    const decoded_word& decoded = decode_word(address, word);
    copy_fields_after_word(decoded.fields, decoded_instr);
    const dispatch_cell& cell = *decoded.cell;
    if (name_always || cell.name[0] != '\0') [[likely]]
        mnemonic_buffer.note(cell.pass_name);
    if constexpr (pass_fields_from_slot) return run_decoded_case(decoded, decoded.fields, word);
    return run_decoded_case(decoded, word, word);
}

// The same for the word in decoded_instr.
[[gnu::always_inline]] inline int execute_instruction_at(uint32_t address) {
    return execute_word_at(address, decoded_instr.word);
}

// The same for the word the last fetch read, at the address it read it from.
inline int execute_instruction() {
    return execute_instruction_at(machine.fetch_was_delay_slot ? cpu_state.delay_slot_pc : cpu_state.pc);
}
