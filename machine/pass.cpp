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

// The rest of a back-to-back pass once its word is fetched and decoded; true when the run goes on
// after it.
[[gnu::always_inline]] inline bool finish_quiet_pass(quiet_pass& pass, const decoded_word& decoded,
                                                     register_flow& flow) {
    cpu_state.gpr[0] = 0;
    pass.result = run_decoded_case(decoded, decoded.fields, flow, [&] {
        store_flow(flow);
        int result = decoded.cell->perform(pass.word);
        reload_flow(flow);
        return result;
    });
    if (pass.from_slot) flow.delay_slot_pending = 0;
    flow.passes += 1;
    return pass.result == step_carried_out && run_flag == 1;
}

// The word at address, as read_boot_fetch_word reads it.
[[gnu::always_inline]] inline uint32_t fetch_in_window(register_flow& flow, uint32_t address) {
    uint64_t offset = address - flow.code.first;
    if (offset <= flow.code.last_word) [[likely]]
        return load_big_endian_32(flow.code.host + offset);
    flow.code = find_memory_window(address);
    return read_boot_fetch_word(address);
}

// One back-to-back pass; true when the run goes on after it.
[[gnu::always_inline]] inline bool run_quiet_pass(quiet_pass& pass, register_flow& flow) {
    pass.from_slot = flow.delay_slot_pending == 1;
    pass.address = pass.from_slot ? flow.delay_slot_pc : flow.pc;
    pass.word = fetch_in_window(flow, pass.address);
    return finish_quiet_pass(pass, decode_word(pass.address, pass.word), flow);
}

// No case looks at these, and the next pass would overwrite them before it ran: they are put in
// place once, as the last pass leaves them.
void leave_last_pass(const quiet_pass& pass) {
    const decoded_word& decoded = decode_word(pass.address, pass.word);
    machine.fetch_was_delay_slot = pass.from_slot;
    decoded_instr = decoded.fields;
    const dispatch_cell& cell = *decoded.cell;
    mnemonic_buffer.note(cell.name[0] != '\0' ? cell.name : pass_detail::reading_name);
}

} // namespace

boot_passes run_boot_passes(uint64_t most) {
    if (most == 0) return {0, {}};
    quiet_pass pass;
    register_flow flow = load_flow();
    while (run_quiet_pass(pass, flow) && flow.passes != most) {
    }
    store_flow(flow);
    leave_last_pass(pass);
    return {flow.passes, report_pass(pass.result)};
}

namespace {

// What the whole-instruction run needs to know of an inline case before it runs it.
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

} // namespace

uint64_t run_boot_whole_instructions(uint64_t most, bool breakpoints) {
    uint64_t done = 0;
    quiet_pass pass{};
    // Every whole instruction ends with no slot pending, so this holds for the whole run.
    if (cpu_state.delay_slot_pending == 1) return 0;
    register_flow flow = load_flow();
    while (done < most) {
        const uint32_t address = flow.pc;
        if (breakpoints && code_breakpoint_may_be_at(address) && find_code_breakpoint(address).found) break;
        const decoded_word* decoded = flat_word_at(address);
        if (!decoded) break;
        const boot_run_class run_class = boot_run_classes[decoded->inline_case];
        if (run_class == run_class_never) break;
        if (run_class == run_class_access && !access_is_flat(decoded->fields.word)) break;
        // The words are fetched already, and no case here changes memory before its slot runs.
        const decoded_word* slot = nullptr;
        if (run_class == run_class_branch) {
            slot = flat_word_at(address + 4);
            if (!slot || !slot_is_safe(*decoded, *slot)) break;
        }
        pass = {0, 0, address, decoded->fields.word};
        finish_quiet_pass(pass, *decoded, flow);
        if (slot) {
            pass = {0, 1, flow.delay_slot_pc, slot->fields.word};
            finish_quiet_pass(pass, *slot, flow);
        }
        ++done;
    }
    store_flow(flow);
    if (done != 0) leave_last_pass(pass);
    return done;
}
