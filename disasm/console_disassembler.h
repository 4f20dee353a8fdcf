// The console model's instruction texts: every VR4300 word in the syntax of GNU objdump.
#pragma once
#include <cstdint>

#include "disasm/sized_text.h"

// The text GNU objdump prints for word at address, as
//   mips-linux-gnu-objdump -D -z -b srec -m mips:4300 -EB -M gpr-names=32,cp0-names=r4000
// prints it from S-records that put it there, with the tab after the mnemonic as one blank:
// "mtc0 t0,c0_sr", "beq t0,t1,0x80000410", "lwc1 $f2,8(sp)". A word that is no VR4300
// instruction reads as objdump reads it (".word 0x4c000000", "c1 0x486000", "jalx 0x80000014").
// Raw words given with -b binary --adjust-vma=ADDRESS read the same but for JALX, whose target
// objdump then makes odd (a convenience for gdb) where its listing of an object file does not.
//
// address is the low 32 bits of the program counter. Branch and jump targets are 32-bit
// addresses too: where a target passes 0xFFFFFFFF or 0 the text wraps to the low 32 bits, as the
// CPU does, where objdump's 64-bit sum would carry on.
//
// Returns a static buffer that the next call overwrites, always terminated, at most
// console_text_limit characters.
constexpr unsigned console_text_limit = 31;
const char* disassemble_console(uint32_t word, uint32_t address);

// The same text with its length.
sized_text disassemble_console_sized(uint32_t word, uint32_t address);
