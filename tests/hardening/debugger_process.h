// The real debugger binary on a private X server (support/screen/x_session.h), watched the way
// the hardening tests need it: its process id for signals, how it ended (status or signal), both
// output streams, and an optional command in front of it (valgrind).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/screen/x_session.h"

class debugger_process {
  public:
    // Starts prefix + argv with DISPLAY set to the server's, no core file, and standard input
    // empty or, when input_fd is given, that descriptor (a terminal, say).
    debugger_process(const x_server& server, const std::vector<std::string>& argv,
                     const std::vector<std::string>& prefix = {}, int input_fd = -1);
    ~debugger_process();
    debugger_process(const debugger_process&) = delete;
    debugger_process& operator=(const debugger_process&) = delete;

    bool running();
    // False when it still runs after this long.
    bool wait_for_exit(long milliseconds);
    void send_signal(int signal_number) const;

    int exit_status() const { return exit_status_; } // -1 unless it exited
    int end_signal() const { return end_signal_; }   // 0 unless a signal ended it
    std::string out() const;
    std::string err() const;

  private:
    pid_t pid_ = -1;
    bool finished_ = false;
    int exit_status_ = -1;
    int end_signal_ = 0;
    std::string out_path_;
    std::string err_path_;
};

// A text that a screenshot shows (or, with shown false, does not show) at x, y in a palette colour.
struct screen_text {
    std::string text;
    int x;
    int y;
    int colour;
    bool shown = true;
};

// Takes screenshots until one matches every text; returns "" or what the last one lacked.
std::string wait_for_screen(const x_server& server, const std::vector<screen_text>& texts,
                            long milliseconds = 30000);

// Palette indices and texts of the debugger's screen at 640 x 480.
constexpr int palette_red = 1, palette_yellow = 3, palette_grey = 8, palette_light_red = 9;
inline const std::string welcome_text = "Welcome to Mivora-N64 Debugger by Tarquel\n\n";
inline const screen_text prompt_shown = {":", 0, 460, palette_grey};
inline const screen_text prompt_message = {"Enter a command (H for help)", 0, 471, palette_light_red};

// Types ESC, as if held down, until the program has ended or the time is up.
bool escape_until_exit(const x_server& server, debugger_process& program, long milliseconds = 30000);
