// The command reader and the debugger loop on any key stream, drawn on a real screen (it needs an
// X display; scripts/fuzz starts Xvfb when there is none). Each input is three bytes a key:
//   selector  below 128: one of the keys below; from 128 on: the raw scan code selector - 128
//   character the character code of a raw key (ignored for the table's keys)
//   flags     bits 0-1 how the key arrives (key_arrival; waiting for a wait only with bit 3),
//             bit 2 the key stays held
// The keys drive debugger_loop over a small boot program from the reset pc; when they run out
// the typist holds ESC, so every input ends. The loop must return with the run ended, and never
// leave through shutdown (which would exit the process).
#include <allegro.h>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "debugger/command_reader.h"
#include "debugger/debugger_loop.h"
#include "debugger/drawing.h"
#include "debugger/key_source.h"
#include "fuzz_machine.h"
#include "machine/cpu_state.h"
#include "machine/memory_map.h"
#include "shell/rom_image.h"
#include "debugger/screen_state.h"
#include "shell/shell_state.h"
#include "debugger/interrupt.h"
#include "shell/shutdown.h"

namespace {

constexpr size_t most_keys = 64;

// Every command, the keys the reader treats specially, and a few that mean nothing to it.
constexpr scripted_key key_table[] = {
    {KEY_S << 8 | 's', 0, 0},
    {KEY_G << 8 | 'g', 0, 0},
    {KEY_R << 8 | 'r', 0, 0},
    {KEY_B << 8 | 'b', 0, 0},
    {KEY_F << 8 | 'f', 0, 0},
    {KEY_T << 8 | 't', 0, 0},
    {KEY_H << 8 | 'h', 0, 0},
    {KEY_Q << 8 | 'q', 0, 0},
    {KEY_ESC << 8 | 27, 0, 0},
    {KEY_F6 << 8, 0, 0},
    {KEY_UP << 8, 0, 0},
    {KEY_ENTER << 8 | 13, 0, 0},
    {KEY_SPACE << 8 | ' ', 0, 0},
    {KEY_S << 8 | 'S', 0, 0},
    {KEY_0 << 8 | '0', 0, 0},
    {KEY_X << 8 | 'x', 0, 0},
    {KEY_BACKSPACE << 8 | 8, 0, 0},
    {0, 0, 0},
};
constexpr size_t key_table_size = sizeof key_table / sizeof key_table[0];

// The boot program at A4000040: a counted loop with a delay slot, a BREAK, then a branch on s1
// (which the t command toggles) to either a load from an unmapped address or a SYSCALL, which the
// interpreter does not carry out. Every path ends the run within a few dozen passes, so go mode
// cannot outlast its keys.
constexpr uint32_t boot_program[] = {
    0x24080003, // addiu t0, zero, 3
    0x2508FFFF, // addiu t0, t0, -1
    0x1500FFFE, // bne t0, zero, -2
    0x00000000, // nop (delay slot)
    0x0000000D, // break
    0x12200003, // beq s1, zero, +3
    0x00000000, // nop (delay slot)
    0x3C0A0490, // lui t2, 0x0490
    0x8D490000, // lw t1, 0(t2): 04900000 is unmapped
    0x0000000C, // syscall
};

uint8_t boot_dmem[sizeof memory.sp_dmem];
scripted_key script[most_keys];

void open_fixture_image() {
    static uint8_t image[4096];
    image[0] = 0x80;
    image[1] = 0x37;
    image[8] = 0x80;
    image[10] = 0x04;
    for (size_t i = 0; i < sizeof boot_program / sizeof boot_program[0]; ++i) {
        for (int b = 0; b < 4; ++b)
            image[0x40 + 4 * i + b] = static_cast<uint8_t>(boot_program[i] >> (24 - 8 * b));
    }
    if (open_rom_image(write_image(image, sizeof image))) fuzz_failure("the fixture image was refused");
    copy_boot_code(nullptr);
    std::memcpy(boot_dmem, memory.sp_dmem, sizeof boot_dmem);
}

// The library puts handlers of its own on the fatal signals; the fuzzer's and the sanitizers'
// must stay, so a crash is reported as a finding.
constexpr int kept_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGINT, SIGTERM, SIGQUIT, SIGALRM};
struct sigaction saved_actions[sizeof kept_signals / sizeof kept_signals[0]];

void save_signal_actions() {
    for (size_t i = 0; i < sizeof kept_signals / sizeof kept_signals[0]; ++i)
        sigaction(kept_signals[i], nullptr, &saved_actions[i]);
}

void restore_signal_actions() {
    for (size_t i = 0; i < sizeof kept_signals / sizeof kept_signals[0]; ++i)
        sigaction(kept_signals[i], &saved_actions[i], nullptr);
}

size_t read_script(const uint8_t* data, size_t size) {
    size_t count = 0;
    for (size_t at = 0; at + 3 <= size && count < most_keys; at += 3) {
        uint8_t selector = data[at];
        uint8_t flags = data[at + 2];
        scripted_key key = key_table[selector % key_table_size];
        if (selector >= 128) key.value = key_value((selector - 128) % KEY_MAX, data[at + 1]);
        key.arrival = flags & 3;
        // A key offered only to a wait costs the typist's whole patience in polls when the program
        // polls instead, so it is one key in eight rather than one in four.
        if (key.arrival == arrives_when_awaited && !(flags & 8)) key.arrival = arrives_while_waiting;
        key.held = (flags >> 2) & 1;
        script[count++] = key;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    save_signal_actions();
    set_uformat(U_ASCII);
    if (allegro_init() != 0) fuzz_failure("allegro_init failed (is there an X display?)");
    library_ready = 1;
    screen_width = 640;
    screen_height = 480;
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
        fuzz_failure("no 640x480 screen: %s", allegro_error);
    set_palette(desktop_palette);
    restore_signal_actions();
    open_fixture_image();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_touched_machine();
    std::memcpy(memory.sp_dmem, boot_dmem, sizeof boot_dmem);
    reset_cpu();
    reset_frontend_state();
    install_scripted_keys(script, read_script(data, size));

    run_flag = 1;
    debugger_loop();

    if (run_flag == 1) fuzz_failure("the loop returned with the run still on");
    if (pending_interrupt) fuzz_failure("an interrupt was recorded");
    if (strnlen(instruction_line, instruction_line_size) >= instruction_line_size)
        fuzz_failure("the kept instruction line is not terminated");
    if (strnlen(message_buffer, message_buffer_size) >= message_buffer_size)
        fuzz_failure("the message line is not terminated");
    remove_scripted_keys();
    return 0;
}
