// The execute stage of one pass, shared by the debugger loop and the companions.
// Split in two because the debugger draws the instruction line between fetch and execution.
#pragma once
#include <cstdint>

// Puts "Reading" into mnemonic_buffer, reads the word at delay_slot_pc when a delay slot is
// pending and at pc otherwise (byte by byte through the memory map), stores it in
// decoded_instr and returns the address it was read from.
uint32_t fetch_instruction();

// 1 when the last fetch came from the delay slot.
int fetched_from_delay_slot();

// Executes the fetched word, clears delay_slot_pending if it came from the slot, adds 1 to
// Count and returns the step result.
int execute_fetched_instruction();
