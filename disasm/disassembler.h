// The text of one instruction word.
#pragma once
#include "disasm/sized_text.h"
#include "machine/decode.h"

// The disassembler's own copy of the fields, separate from the interpreter's.
extern instruction_fields disasm_instr;

// Text for the word in disasm_instr (already split). Points to constants or to a static buffer
// that the next call overwrites; at most 20 characters.
const char* disassemble_instruction();

// The same text with its length.
sized_text disassemble_instruction_sized();
