#include "debugger/debugger_loop.h"

#include <allegro.h>
#include <cstdio>

#include "debugger/command_reader.h"
#include "debugger/drawing.h"
#include "debugger/full_speed_run.h"
#include "debugger/instruction_line.h"
#include "debugger/interrupt.h"
#include "debugger/key_source.h"
#include "debugger/register_screen.h"
#include "debugger/screen_state.h"
#include "machine/cpu_state.h"
#include "machine/debug_checks.h"
#include "machine/decode.h"
#include "machine/interpreter.h"
#include "machine/memory_map.h"
#include "machine/pass.h"

debugger_loop_state loop_state = {1, 1, 0, {}, 0, 0};

namespace {

constexpr const char* prompt_text = "Enter a command (H for help)";

// ESC waiting in step mode ends the run after this pass. In go mode any key halts the run until
// a second one, and ESC as that second key brings back step mode.
void poll_keys() {
    if (!key_waiting()) return;
    int first = take_key();
    if (first >> 8 == KEY_ESC && loop_state.step_mode == 1) {
        run_flag = 0;
        return;
    }
    int second = take_key();
    if (second >> 8 == KEY_ESC && loop_state.step_mode == 0) {
        show_instruction_line();
        loop_state.execute_armed = 1;
        loop_state.step_mode = 1;
        loop_state.standing_at_line = 1;
    }
}

// The parts of the screen a redraw command brings back; after h the help stays under them.
void redraw_after_command(bool clear_first) {
    loop_state.step_mode = 1;
    loop_state.execute_armed = 0;
    if (clear_first) clear_screen();
    clear_message_band();
    draw_prompt();
    show_message(prompt_text, 0);
    redraw_instruction_line();
    mark_instruction_line();
    draw_register_screen();
}

// The redraw over the note, which is kept in message_buffer until the screen is drawn.
void redraw_with_note() {
    char note[message_buffer_size];
    std::snprintf(note, sizeof note, "%s", message_buffer);
    redraw_after_command(true);
    clear_message_band();
    show_message(note, 1);
}

void drawing_pass() {
    // The first screen of the run shows no register as changed.
    if (loop_state.first_pass_done != 1) forget_shown_registers();
    loop_state.first_pass_done = 1;
    clear_screen();
    draw_register_screen();
    clear_message_band();
    show_message(prompt_text, 0);
}

bool on_console() {
    return machine.model == model_console;
}

// A run leaves the place the machine stands at; from anywhere else its first pass may stop.
unsigned first_pass_checks() {
    return loop_state.standing_at_line == 1 ? check_none : check_breakpoints;
}

// The console's go mode stops before an instruction a breakpoint is set on, in step mode, with
// the line showing that instruction.
bool stopped_at_breakpoint(const pass_report& report) {
    if (report.reason != pass_code_breakpoint) return false;
    loop_state.step_mode = 1;
    loop_state.execute_armed = 0;
    loop_state.standing_at_line = 1;
    show_instruction_line();
    std::snprintf(message_buffer, message_buffer_size, "Breakpoint at PC: %08X", report.instruction_address);
    clear_message_band();
    show_message(message_buffer, 1);
    return true;
}

// The pass's two halves with the instruction line drawn between them; the console's go mode
// draws no line, so its passes are whole ones with the breakpoint check.
void execute_stage() {
    if (loop_state.execute_armed != 1) return;
    if (on_console() && loop_state.step_mode == 0) {
        const pass_report report = run_pass(first_pass_checks(), stop_before_break);
        if (stopped_at_breakpoint(report)) return;
        loop_state.last_report = report;
    } else {
        fetch_instruction();
        if (loop_state.step_mode == 1) show_instruction_line();
        loop_state.last_report = execute_fetched_instruction(stop_before_break);
    }
    loop_state.standing_at_line = 0;
    ++loop_state.executed_passes;
}

void show_stop_message() {
    clear_message_band();
    show_message(message_buffer, 1);
    take_key();
}

// The result is kept, so a pass that executes nothing reports the last one again.
// The console's BREAK, held before the CPU vectors: the documented message and key, then the
// exception taken. Every other exception vectors without a message.
void report_console_break() {
    const pass_report& report = loop_state.last_report;
    if (report.reason != pass_exception || report.ran) return;
    std::snprintf(message_buffer, message_buffer_size,
                  "Breakpoint encountered at PC: %08X, Press any key to continue",
                  report.instruction_address);
    show_stop_message();
    loop_state.last_report = execute_fetched_instruction();
}

void report_step_result() {
    if (machine.model == model_console) {
        report_console_break();
        return;
    }
    const int result = loop_state.last_report.step_result;
    // A refused access in the same pass does not hide the message.
    const uint32_t address = loop_state.last_report.instruction_address;
    if (result == step_not_carried_out) {
        std::snprintf(message_buffer, message_buffer_size,
                      "You've reached to an unknown opcode %s at PC %08X, Press any key to exit",
                      static_cast<char*>(mnemonic_buffer), address);
        show_stop_message();
        run_flag = 0;
    } else if (result == step_breakpoint) {
        std::snprintf(message_buffer, message_buffer_size,
                      "Breakpoint encountered at PC: %08X, Press any key to continue", address);
        show_stop_message();
    }
}

// What the screen says when c or u stops, by run_end; a BREAK has the documented message.
// Each fits the 80 columns at 640 x 480 with a twelve-digit count.
constexpr const char* run_stop_texts[] = {
    "Breakpoint at PC: %08X after %llu %s",
    nullptr,
    "Machine stopped at PC: %08X after %llu %s; any key exits",
    "Stopped by a key at PC: %08X after %llu %s",
};
constexpr const char* until_reached_text = "Reached %08X after %llu %s";
constexpr const char* no_room_text =
    "No room for the breakpoint of u (64 are set), Press any key to continue";

// The whole screen as the run left the machine, the instruction line showing the instruction
// it stopped before, and why it stopped.
void show_run_stop(const run_result& result, bool reached) {
    loop_state.step_mode = 1;
    loop_state.execute_armed = 0;
    loop_state.last_report = result.last;
    loop_state.executed_passes += result.instructions;
    clear_screen();
    draw_register_screen();
    show_instruction_line();
    clear_message_band();
    draw_prompt();
    if (result.end == run_end_break) {
        // The BREAK's documented message and key, then the CPU takes the exception.
        report_console_break();
        loop_state.standing_at_line = 0;
        return;
    }
    loop_state.standing_at_line = 1;
    const uint32_t address =
        result.end == run_end_key ? instruction_line_address : result.last.instruction_address;
    const char* text = reached ? until_reached_text : run_stop_texts[result.end];
    std::snprintf(message_buffer, message_buffer_size, text, address,
                  static_cast<unsigned long long>(result.instructions),
                  result.instructions == 1 ? "instruction" : "instructions");
    show_message(message_buffer, 1);
    if (result.end == run_end_machine) take_key();
}

// u: c with a breakpoint of its own at the address, gone again however the run ends; one that
// is set there already stays.
void run_to_stop(command_code code) {
    const bool until = code == cmd_until;
    const bool own_breakpoint = until && !find_code_breakpoint(until_address).exact;
    if (own_breakpoint && insert_code_breakpoint(until_address) != 0) {
        clear_message_band();
        show_message(no_room_text, 1);
        take_key();
        redraw_after_command(true);
        return;
    }
    const run_result result = run_at_full_speed(first_pass_checks() != check_none);
    if (own_breakpoint) remove_code_breakpoint(until_address);
    const bool reached = until && result.end == run_end_breakpoint &&
                         !find_code_breakpoint(result.last.instruction_address).found;
    show_run_stop(result, reached);
}

// Key poll and command; r, b, f, t and h redraw and go back to the key poll, and so do c and u
// once their run has stopped.
command_code next_command() {
    for (;;) {
        poll_keys();
        if (loop_state.first_pass_done != 1 || loop_state.step_mode != 1) return cmd_none;
        command_code code = read_command();
        if (code == cmd_redraw)
            redraw_after_command(true);
        else if (code == cmd_note)
            redraw_with_note();
        else if (code == cmd_help)
            redraw_after_command(false);
        else if (code == cmd_continue || code == cmd_until) {
            run_to_stop(code);
            if (run_flag != 1) return cmd_quit;
        } else
            return code;
    }
}

} // namespace

void debugger_loop() {
    for (;;) {
        // Go mode never waits for a key, so an interrupt is looked for on every pass.
        check_pending_signal();
        if (run_flag != 1) return;
        command_code code = next_command();
        if (code == cmd_quit) continue;
        if (code == cmd_step || code == cmd_go) {
            loop_state.step_mode = code == cmd_step ? 1 : 0;
            loop_state.execute_armed = 1;
        }
        drawing_pass();
        execute_stage();
        report_step_result();
    }
}

void reset_frontend_state() {
    loop_state = {1, 1, 0, {}, 0, 0};
    instruction_line_address = 0;
    until_address = 0;
    forget_shown_registers();
    echo_column = 0;
    instruction_line[0] = '\0';
}
