// The ":" prompt's command reader: one lower-case letter per command, no Enter.
#pragma once

enum command_code : int {
    cmd_none = 0,   // ESC with no command letter before it
    cmd_step = 1,   // s
    cmd_redraw = 2, // r, b, f, t
    cmd_quit = 3,   // q (run_flag already cleared)
    cmd_help = 4,   // h (the help text already drawn)
    cmd_go = 5,     // g
};

// The command characters, padded with zeros: a key without a character (code 0) also counts.
constexpr char command_keys[256] = "rsqfbhtg";

// x offset of the next echoed argument character; grows over the whole run.
extern int echo_column;

// Draws the prompt, waits for a command letter or ESC, does the command's own work and says
// what the loop is to do next.
command_code read_command();
