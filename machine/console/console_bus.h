// The console model's physical address map: what answers each 32-bit physical address the CPU
// puts on the bus. RDRAM through its modules, the SP memories and DP span registers as plain
// storage, every other register block through its device's table (mi.cpp, vi.cpp, ... beside this file),
// the cartridge through the image, the PIF's boot ROM (read as zero) and RAM.
#pragma once
#include <cstdint>

#include "machine/big_endian.h"

// Big-endian reads and writes of 1 to 8 consecutive bytes, with the devices' side effects. A
// register is read and written as the whole 32-bit word it is: a narrower load takes its bytes
// out of the word, a narrower store writes the word with its other bytes as they read.
//
// Where nothing answers, a read returns 0 (on a cartridge domain, the open bus: the low 16 bits
// of the word's address in both halves) and a write is dropped; each such access leaves one
// note_unmapped_read or note_unmapped_write with its first unanswered byte, and the run goes on.
// RDRAM addresses with no module behind them are quiet: the boot code sizes the memory by
// reading them. The PIF boot ROM reads as zero; writes to it or to the cartridge are noted.
uint64_t console_bus_read(uint32_t physical, unsigned size);
void console_bus_write(uint32_t physical, uint64_t value, unsigned size);

// Side-effect-free byte access for tools: a register's byte as it would read (its stored value,
// no device triggered), 0; or -1 where nothing answers (or, for a poke, where nothing takes the
// byte). A poke stores into the register's bytes without its device noticing.
int console_bus_peek(uint32_t physical, uint8_t* value);
int console_bus_poke(uint32_t physical, uint8_t value);
