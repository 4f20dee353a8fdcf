// The line that names the next instruction: pc, its four bytes and its disassembly.
#pragma once

// Reads the word at the execution address (delay_slot_pc while a delay slot is pending, pc
// otherwise), draws the line and keeps a copy of it in instruction_line.
void show_instruction_line();
