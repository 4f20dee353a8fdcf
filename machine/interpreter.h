// The interpreter: one instruction per call on cpu_state and memory.
#pragma once

constexpr int step_carried_out = 0;
constexpr int step_breakpoint = 1;
constexpr int step_not_carried_out = -1;

// Carries out the word in decoded_instr and returns its step result (0, 1 or -1).
int execute_instruction();
