#include "tools/trace/trace_run.h"

#include <cstdio>

#include "disasm/console_disassembler.h"
#include "disasm/disassembler.h"
#include "machine/console/console_cop0.h"
#include "machine/decode.h"
#include "machine/memory_map.h"
#include "tools/common/tool_support.h"

namespace {

// The console model's words read as MIPS tools print them; the boot model's as the debugger does.
const char* instruction_text(uint32_t address) {
    if (machine.model == model_console) return disassemble_console(decoded_instr.word, address);
    split_instruction(decoded_instr.word, disasm_instr);
    return disassemble_instruction();
}

void print_instruction_line(uint32_t address) {
    std::printf("%08X  %08X  %s%s\n", static_cast<unsigned>(address),
                static_cast<unsigned>(decoded_instr.word), instruction_text(address),
                fetched_from_delay_slot() ? "  [delay slot]" : "");
}

// The console's exceptions as the tracer names them.
const char* exception_name(uint8_t code) {
    const char* name = exception_code_names[code & 31];
    return name[0] ? name : "?";
}

// What a console pass that raised an exception prints; true when the run stops there.
bool report_exception(const pass_report& report, const trace_run_options& options) {
    const unsigned at = report.instruction_address;
    const char* name = exception_name(report.exception);
    bool is_break = report.exception == exception_code::breakpoint;
    if (is_break) std::printf("break at %08X\n", at);
    if (!report.ran) {
        if (is_break && options.stop_at_break)
            std::printf("stop: break at %08X\n", at);
        else
            std::printf("stop: exception %s at %08X\n", name, at);
        return true;
    }
    if (!options.quiet) std::printf("exception %s at %08X\n", name, at);
    return false;
}

// Where the next fetch reads, as both models' fetches choose it.
uint32_t next_fetch_address() {
    return cpu_state.delay_slot_pending == 1 ? cpu_state.delay_slot_pc : cpu_state.pc;
}

// What the tracer prints after a pass that ran, and whether the run stops there: an unknown
// opcode ends the run at once, a break is reported (and stops only when asked), a refused access
// ends the run after its pass.
template <bool console> bool report_ran_pass(const pass_report& report, const trace_run_options& options) {
    const unsigned at = report.instruction_address;
    if (report.reason == pass_not_carried_out) {
        std::printf("stop: unknown opcode %s at %08X\n", static_cast<char*>(mnemonic_buffer), at);
        return true;
    }
    // A break met in a pass that the map also stopped is still shown.
    if (report.step_result == step_breakpoint) {
        std::printf("break at %08X\n", at);
        if (options.stop_at_break) {
            std::printf("stop: break at %08X\n", at);
            return true;
        }
    }
    if constexpr (console) {
        if (report.reason == pass_exception) report_exception(report, options);
    }
    if (report.reason == pass_refused_access) {
        // The first refused address, as the debugger names it when its run ends.
        std::printf("stop: unmapped access at %08X\n", static_cast<unsigned>(first_refused_access.address));
        return true;
    }
    return false;
}

} // namespace

// Passes as go mode runs them, reported as report_ran_pass says. On the console a break is the
// Bp exception, and an exception is stopped before when asked. The address to stop at is tested
// before each pass, before the step limit; without it the test is one flag.
// The loop is written once and made twice, for each model: the boot model's passes check
// nothing the console alone can report, and when nothing is printed between them and no address
// is watched for, they run back to back until one is not simply carried out.
template <bool console> trace_result run_passes(const trace_run_options& options) {
    trace_result result = {0, {}};
    uint64_t& steps = result.steps;
    uint32_t stop_before = (options.stop_at_exception ? ~uint32_t{0} : 0) |
                           (options.stop_at_break ? uint32_t{1} << exception_code::breakpoint : 0);
    const bool back_to_back = !console && options.quiet && !options.stop_at_address;
    for (;;) {
        if (options.stop_at_address && folded_fetch_address(next_fetch_address()) == options.until_address) {
            std::printf("stop: reached %08X\n", static_cast<unsigned>(next_fetch_address()));
            break;
        }
        if (steps >= options.step_limit) {
            std::puts("stop: step limit");
            break;
        }
        if (back_to_back) {
            boot_passes run = run_boot_passes(options.step_limit - steps);
            steps += run.count;
            result.last = run.last;
            if (report_ran_pass<false>(run.last, options)) break;
            continue;
        }
        pass_report report;
        if (console && options.quiet && !options.stop_at_address) {
            // Quiet, nothing is printed or tested between passes: the console runs them at once up
            // to the first with something to report, which goes on as the pass of this round.
            console_outcome outcome;
            steps += console_run(options.step_limit - steps, stop_before, &outcome) - 1;
            report = report_console_pass(outcome);
        } else {
            uint32_t address = console ? fetch_instruction() : fetch_boot_instruction();
            if (!options.quiet) print_instruction_line(address);
            report = console ? execute_fetched_instruction(stop_before) : execute_boot_instruction();
        }
        result.last = report;
        if constexpr (console) {
            if (console_devices.notes.count) print_machine_notes(!options.quiet);
            if (!report.ran) {
                report_exception(report, options);
                break;
            }
        }
        ++steps;
        if (report_ran_pass<console>(report, options)) break;
    }
    return result;
}

trace_result run_trace(const trace_run_options& options) {
    return machine.model == model_console ? run_passes<true>(options) : run_passes<false>(options);
}
