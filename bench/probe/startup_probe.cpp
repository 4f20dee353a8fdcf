// The real program, answered at its first prompt: a scripted q is the first key, so a run goes
// through the whole start-up, the first pass and the prompt, then quits. The start-up benchmark
// times this process from launch to exit.
#include "debugger/key_source.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    static scripted_key quit[1];
    quit[0] = {key_value_for('q'), arrives_while_waiting, 0};
    install_scripted_keys(quit, 1);
    run_program(argc, argv);
}
