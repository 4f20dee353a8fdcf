#include "machine/pass.h"

#include "machine/access.h"
#include "machine/big_endian.h"
#include "machine/branch_undo.h"
#include "machine/console/console_devices.h"
#include "machine/fault_ahead.h"
#include "machine/instruction_groups.h"

namespace {

branch_undo last_branch;

pass_report stopped_before(pass_reason reason, uint32_t address, uint32_t refused = 0) {
    return {reason, false, 0, 0, address, refused};
}

pass_report stopped_by(pass_reason reason, uint32_t address, const debug_hit& hit) {
    last_debug_hit = hit;
    return stopped_before(reason, address);
}

} // namespace

pass_report run_checked_pass(unsigned checks, uint32_t stop_before) {
    // The console's CPU turns every fault into an exception of its own, stopped before through
    // stop_before; the faults ahead are the boot model's.
    if (machine.model == model_console) checks &= ~unsigned{check_faults};
    uint32_t start = cpu_state.delay_slot_pending == 1 ? cpu_state.delay_slot_pc : cpu_state.pc;
    if ((checks & check_breakpoints) && code_breakpoint_count && cpu_state.delay_slot_pending != 1) {
        debug_hit hit = find_code_breakpoint(cpu_state.pc);
        if (hit.found) return stopped_by(pass_code_breakpoint, start, hit);
    }
    if (checks & check_faults) {
        uint32_t refused;
        if (fetch_refused_ahead(start, &refused)) return stopped_before(pass_refused_access, start, refused);
    }
    uint32_t address = fetch_instruction();
    uint32_t word = decoded_instr.word;
    if (checks & (check_watchpoints | check_faults)) {
        data_access access = instruction_data_access(word);
        if ((checks & check_watchpoints) && watchpoint_count) {
            debug_hit hit = find_watchpoint(access);
            if (hit.found) return stopped_by(pass_watchpoint, address, hit);
        }
        if (checks & check_faults) {
            if (!word_carried_out_ahead(word)) return stopped_before(pass_not_carried_out, address);
            uint32_t refused;
            if (access_refused_ahead(access, &refused))
                return stopped_before(pass_refused_access, address, refused);
        }
    }
    // Only a stop before a slot's instruction needs the branch put back, and only watchpoints,
    // faults and the console's exceptions stopped before stop there: a run with breakpoints alone
    // saves nothing.
    bool slot_may_stop =
        (checks & check_faults) || ((checks & check_watchpoints) && watchpoint_count) || stop_before != 0;
    if (slot_may_stop && !fetched_from_delay_slot()) save_branch(last_branch, word);
    return execute_fetched_instruction(stop_before);
}

void undo_branch(const branch_undo& saved) {
    cpu_state.gpr[31] = saved.ra_value;
    cpu_state.gpr[saved.rd] = saved.rd_value;
    cpu_state.gpr[0] = saved.r0_value;
    cpu_state.pc = saved.pc;
    cpu_state.delay_slot_pc = saved.delay_slot_pc;
    cpu_state.delay_slot_pending = saved.delay_slot_pending;
    cpu_state.cop0[cop0_reg::count] = saved.count;
    if (machine.model == model_console) {
        cpu_state.cop0[cop0_reg::random] = saved.random;
        cpu_state.cop0[cop0_reg::cause] = saved.cause;
        console_cpu.count_phase = saved.count_phase;
        wind_back_device_clock(saved.device_clock);
    }
}

void undo_branch_before_slot() {
    undo_branch(last_branch);
}

namespace {

// What a run of back-to-back passes keeps in registers rather than in cpu_state: where the
// instructions go next, which every pass reads and writes, and Count, which every pass moves on.
// In cpu_state, each pass would store them and the next load them back, a chain through memory
// as long as the rest of the pass. Nothing in an inline case looks at cpu_state's copies; they
// are written back before a case runs through its cell, read again after it, and written back
// at the run's end. Count is the passes run so far plus a base, so that the passes' own count
// is the only one moved on. The run's fetches also keep the window of memory they last read
// from: a fetch within it is one read, where the map's lookup would test the blocks again.
struct register_flow {
    uint32_t pc;
    uint32_t delay_slot_pc;
    int delay_slot_pending;
    uint64_t passes;
    uint64_t count_base;
    memory_window code;
};

[[gnu::always_inline]] inline register_flow load_flow() {
    return {cpu_state.pc,
            cpu_state.delay_slot_pc,
            cpu_state.delay_slot_pending,
            0,
            cpu_state.cop0[cop0_count_register],
            find_memory_window(cpu_state.pc)};
}

[[gnu::always_inline]] inline void store_flow(const register_flow& flow) {
    cpu_state.pc = flow.pc;
    cpu_state.delay_slot_pc = flow.delay_slot_pc;
    cpu_state.delay_slot_pending = flow.delay_slot_pending;
    cpu_state.cop0[cop0_count_register] = flow.count_base + flow.passes;
}

// The same after a case that may have changed them (through its cell).
[[gnu::always_inline]] inline void reload_flow(register_flow& flow) {
    flow.pc = cpu_state.pc;
    flow.delay_slot_pc = cpu_state.delay_slot_pc;
    flow.delay_slot_pending = cpu_state.delay_slot_pending;
    flow.count_base = cpu_state.cop0[cop0_count_register] - flow.passes;
}

// What a back-to-back pass leaves for the end of the run.
struct quiet_pass {
    int result;
    int from_slot;
    uint32_t address;
    uint32_t word;
};

// Where the next pass begins: its word fetched and decoded, and the place of its case, or `end`
// where the rules end the run before it. Within the fetch window a fetch is one read; past it the
// window moves to the address's block, and a fetch outside every block is the rules' to make.
template <class Rules>
[[gnu::always_inline]] inline const void* start_pass(quiet_pass& pass, register_flow& flow, Rules& rules,
                                                     const decoded_word*& decoded, const void* const* cases,
                                                     const void* end) {
    pass.from_slot = flow.delay_slot_pending == 1;
    pass.address = pass.from_slot ? flow.delay_slot_pc : flow.pc;
    uint32_t offset = pass.address - flow.code.first;
    if (offset < flow.code.word_starts) [[likely]]
        pass.word = load_big_endian_32(flow.code.host + offset);
    else if (!rules.fetch_outside_window(pass, flow))
        return end;
    decoded = &decode_word(pass.address, pass.word);
    if (!rules.admit(pass, *decoded)) return end;
    return cases[decoded->inline_case];
}

// After a pass's case: the boot model's own end of the pass, then the next pass, or `end`.
template <class Rules>
[[gnu::always_inline]] inline const void* after_case(quiet_pass& pass, register_flow& flow, Rules& rules,
                                                     const decoded_word*& decoded, const void* const* cases,
                                                     const void* end) {
    // Cleared even when the slot's own word is a branch that has just set it again.
    if (pass.from_slot) flow.delay_slot_pending = 0;
    flow.passes += 1;
    if (!rules.goes_on(pass, flow)) return end;
    return start_pass(pass, flow, rules, decoded, cases, end);
}

// A load's or store's place: r0 is zeroed first, so that the rules look at the address the case
// will use (the compiler then finds it and its block once for both), and put back as it was if
// they end the run before the word.
template <class Rules>
[[gnu::always_inline]] inline bool access_may_run(Rules& rules, const quiet_pass& pass,
                                                  const decoded_word& decoded) {
    uint64_t r0 = cpu_state.gpr[0];
    cpu_state.gpr[0] = 0;
    if (rules.access_may_run(pass, decoded)) [[likely]]
        return true;
    cpu_state.gpr[0] = r0;
    return false;
}

// Boot passes back to back, as long as the rules let them run and go on; a load or store, a
// branch and a word through its cell are the rules' to let run or not, at the place they are
// dispatched to. Each case jumps to the next word's case itself (labels as values, a GNU
// extension), rather than every pass going back to one switch: a jump guessed from the case it
// leaves is guessed right more often than the one jump that every case shares, and the run
// measured about a fifth more passes a second. The places are in the order of inline_cases, 0
// (through the word's cell) first; the back-to-back tests run every one of them. The run's pass,
// flow and rules are its own copies, kept in registers, handed back at its end. Each case begins
// as a pass's does, with r0 zeroed, once the rules have let it run: a word they end the run
// before leaves r0 as the last case left it.
//
// The run starts 48 bytes past a 64-byte boundary wherever the rest of the program puts it: with
// the 16-byte alignment a function gets, a start at the boundary itself made both runs about a
// fifth slower than the other three places (same instructions), and any change elsewhere in the
// program could move it there. The 48 bytes before its entry are NOPs that never run.
template <class Rules>
[[gnu::aligned(64), gnu::patchable_function_entry(48, 48)]] void
run_back_to_back(quiet_pass& run_pass, register_flow& run_flow, Rules& run_rules) {
    quiet_pass pass = run_pass;
    register_flow flow = run_flow;
    Rules rules = run_rules;
    static const void* const cases[] = {
        &&through_cell, &&addi, &&addu, &&or_, &&xor_, &&and_, &&sll, &&srl, &&lui,     &&ori,
        &&andi,         &&lw,   &&sw,   &&bne, &&beq,  &&j,    &&jal, &&jr,  &&ignored,
    };
    static_assert(sizeof cases / sizeof cases[0] == inline_case_count);
    const decoded_word* decoded = nullptr;
    goto* start_pass(pass, flow, rules, decoded, cases, &&end);
through_cell:
    if (!rules.cell_may_run()) goto end;
    cpu_state.gpr[0] = 0;
    store_flow(flow);
    pass.result = decoded->cell->perform(pass.word);
    reload_flow(flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
addi:
    cpu_state.gpr[0] = 0;
    pass.result = op_addi(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
addu:
    cpu_state.gpr[0] = 0;
    pass.result = op_addu(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
or_:
    cpu_state.gpr[0] = 0;
    pass.result = op_or(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
xor_:
    cpu_state.gpr[0] = 0;
    pass.result = op_xor(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
and_:
    cpu_state.gpr[0] = 0;
    pass.result = op_and(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
sll:
    cpu_state.gpr[0] = 0;
    pass.result = op_sll(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
srl:
    cpu_state.gpr[0] = 0;
    pass.result = op_srl(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
lui:
    cpu_state.gpr[0] = 0;
    pass.result = op_lui(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
ori:
    cpu_state.gpr[0] = 0;
    pass.result = op_ori(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
andi:
    cpu_state.gpr[0] = 0;
    pass.result = op_andi(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
lw:
    if (!access_may_run(rules, pass, *decoded)) goto end;
    pass.result = op_lw(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
sw:
    if (!access_may_run(rules, pass, *decoded)) goto end;
    pass.result = op_sw(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
bne:
    if (!rules.branch_may_run(pass, *decoded)) goto end;
    cpu_state.gpr[0] = 0;
    pass.result = op_bne(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
beq:
    if (!rules.branch_may_run(pass, *decoded)) goto end;
    cpu_state.gpr[0] = 0;
    pass.result = op_beq(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
j:
    if (!rules.branch_may_run(pass, *decoded)) goto end;
    cpu_state.gpr[0] = 0;
    pass.result = op_j(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
jal:
    if (!rules.branch_may_run(pass, *decoded)) goto end;
    cpu_state.gpr[0] = 0;
    pass.result = op_jal(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
jr:
    if (!rules.branch_may_run(pass, *decoded)) goto end;
    cpu_state.gpr[0] = 0;
    pass.result = op_jr(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
ignored:
    cpu_state.gpr[0] = 0;
    pass.result = op_ignored(decoded->fields, flow);
    goto* after_case(pass, flow, rules, decoded, cases, &&end);
end:
    run_pass = pass;
    run_flow = flow;
    run_rules = rules;
}

// The quiet tracer's rules: every pass runs, a fetch outside the blocks byte by byte as a pass
// reads it, and the run ends after the first pass that does not carry its word out or after
// `most`.
struct tracer_rules {
    uint64_t most;

    bool fetch_outside_window(quiet_pass& pass, register_flow& flow) {
        flow.code = find_memory_window(pass.address);
        pass.word = read_boot_fetch_word(pass.address);
        return true;
    }
    bool admit(const quiet_pass&, const decoded_word&) { return true; }
    bool access_may_run(const quiet_pass&, const decoded_word&) { return true; }
    bool branch_may_run(const quiet_pass&, const decoded_word&) { return true; }
    bool cell_may_run() { return true; }
    bool goes_on(const quiet_pass& pass, const register_flow& flow) {
        return pass.result == step_carried_out && run_flag == 1 && flow.passes != most;
    }
};

// No case looks at these, and the next pass would overwrite them before it ran: they are put in
// place once, as the last pass leaves them.
void leave_last_pass(const quiet_pass& pass) {
    const decoded_word& decoded = decode_word(pass.address, pass.word);
    machine.fetch_was_delay_slot = pass.from_slot;
    decoded_instr = decoded.fields;
    mnemonic_buffer.note(decoded.cell->pass_name);
}

} // namespace

boot_passes run_boot_passes(uint64_t most) {
    if (most == 0) return {0, {}};
    quiet_pass pass = {};
    register_flow flow = load_flow();
    tracer_rules rules = {most};
    run_back_to_back(pass, flow, rules);
    store_flow(flow);
    leave_last_pass(pass);
    return {flow.passes, report_pass(pass.result)};
}

namespace {

// What the whole-instruction run needs to know of an inline case before it runs it, for the word in
// a branch's delay slot; the instruction's own place in the run's dispatch looks at the same.
enum boot_run_class : uint8_t {
    run_class_never,  // not an inline case: the checked pass decides
    run_class_always, // it cannot fault or stop
    run_class_access, // a load or store: safe where its four bytes lie whole in one block
    run_class_branch, // safe where its delay slot is
};
// In the order of inline_cases.
constexpr boot_run_class boot_run_classes[] = {
    run_class_never,  run_class_always, run_class_always, run_class_always, run_class_always,
    run_class_always, run_class_always, run_class_always, run_class_always, run_class_always,
    run_class_always, run_class_access, run_class_access, run_class_branch, run_class_branch,
    run_class_branch, run_class_branch, run_class_branch, run_class_always,
};
static_assert(sizeof boot_run_classes == inline_case_count);
static_assert(is_inline_case(11, op_lw) && is_inline_case(12, op_sw) && is_inline_case(13, op_bne) &&
              is_inline_case(17, op_jr) && is_inline_case(ignored_inline_case, op_ignored));

// The decoded word at address where its four bytes lie whole in one block, or nullptr.
[[gnu::always_inline]] inline const decoded_word* flat_word_at(uint32_t address) {
    const uint8_t* bytes = find_memory_word(physical_address(address));
    if (!bytes) return nullptr;
    return &decode_word(address, load_big_endian_32(bytes));
}

// Whether a load or store would find its four bytes whole in one block, its base register read
// as it stands (r0 as 0, as the pass zeroes it first).
bool access_is_flat(uint32_t word) {
    uint64_t base = word_rs(word) == 0 ? 0 : cpu_state.gpr[word_rs(word)];
    uint64_t address = load_store_detail::effective_address(base, word_immediate(word));
    return find_memory_span(physical_address(address), 4) != nullptr;
}

// Whether the word in the delay slot of `branch` runs without a stop after it. The slot's own
// access is looked at with the registers as they are before the branch: only JAL among the
// inline branches writes one (ra), so a slot access based on ra is left to the checked pass.
constexpr uint8_t jal_inline_case = 16;
static_assert(is_inline_case(jal_inline_case, op_jal));
bool slot_is_safe(const decoded_word& branch, const decoded_word& slot) {
    switch (boot_run_classes[slot.inline_case]) {
    case run_class_always:
        return true;
    case run_class_access:
        return !(branch.inline_case == jal_inline_case && word_rs(slot.fields.word) == 31) &&
               access_is_flat(slot.fields.word);
    default:
        return false;
    }
}

// The rules of a debugger's continue: whole instructions that cannot stop, at most `left` of
// them; a fetch outside the blocks ends the run before its word, and so does a word the checked
// pass might stop at. Whether any code breakpoint is set is the rules' type, not a flag that
// every pass looks at.
template <bool breakpoints> struct whole_instruction_rules {
    uint64_t left; // counted down, one register fewer than a count and its limit
    // What the last pass that ran leaves at the run's end; its address would only choose a decode
    // slot, and a copy of it with every pass cost a tenth of the run.
    uint32_t last_word = 0;
    int last_from_slot = 0;

    [[gnu::always_inline]] bool fetch_outside_window(quiet_pass& pass, register_flow& flow) {
        flow.code = find_memory_window(pass.address);
        uint32_t offset = pass.address - flow.code.first;
        if (offset >= flow.code.word_starts) return false;
        pass.word = load_big_endian_32(flow.code.host + offset);
        return true;
    }
    // Inline, as all the rules' members: a call taking the pass by reference would keep it in
    // memory for every pass.
    [[gnu::always_inline]] bool admit(const quiet_pass& pass, const decoded_word&) const {
        // A slot was looked at with its branch, and a run never ends between them.
        if (pass.from_slot) return true;
        if (left == 0) return false;
        if constexpr (breakpoints)
            return !(code_breakpoint_may_be_at(pass.address) && find_code_breakpoint(pass.address).found);
        return true;
    }
    // Every other word here is one that cannot stop; a word outside the inline cases is the
    // checked pass's. A load or store is looked at with r0 zeroed, as its case reads its base.
    [[gnu::always_inline]] bool access_may_run(const quiet_pass& pass, const decoded_word& decoded) const {
        if (pass.from_slot) return true;
        uint64_t address = load_store_detail::effective_address(decoded.fields);
        return find_memory_span(physical_address(address), 4) != nullptr;
    }
    [[gnu::always_inline]] bool branch_may_run(const quiet_pass& pass, const decoded_word& decoded) const {
        // No case here changes memory before its slot runs, so the slot's word is the one that
        // will run.
        const decoded_word* slot = flat_word_at(pass.address + 4);
        return slot && slot_is_safe(decoded, *slot);
    }
    bool cell_may_run() const { return false; }
    [[gnu::always_inline]] bool goes_on(const quiet_pass& pass, const register_flow& flow) {
        last_word = pass.word;
        last_from_slot = pass.from_slot;
        if (flow.delay_slot_pending != 1) --left;
        return true;
    }
};

template <bool breakpoints> uint64_t run_whole_instructions(uint64_t most) {
    quiet_pass pass = {};
    register_flow flow = load_flow();
    whole_instruction_rules<breakpoints> rules = {most};
    run_back_to_back(pass, flow, rules);
    store_flow(flow);
    // Any address gives the word its own decoding; pc - 4 is the last pass's own unless that was a
    // delay slot, so its decode slot most often holds the word already.
    uint64_t done = most - rules.left;
    if (done != 0) leave_last_pass({step_carried_out, rules.last_from_slot, flow.pc - 4, rules.last_word});
    return done;
}

} // namespace

uint64_t run_boot_whole_instructions(uint64_t most, bool breakpoints) {
    // Every whole instruction ends with no slot pending, so this holds for the whole run.
    if (cpu_state.delay_slot_pending == 1) return 0;
    return breakpoints ? run_whole_instructions<true>(most) : run_whole_instructions<false>(most);
}
