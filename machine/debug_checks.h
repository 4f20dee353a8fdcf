// Code breakpoints and watchpoints, checked by the pass before an instruction runs (gdb's MIPS
// support needs watchpoints that stop before the access). The boot model matches addresses
// physically, so a breakpoint set through kseg1 is also met through kseg0 or a plain physical
// jump. The console model matches virtual addresses with only kseg0 and kseg1 folded onto each
// other: a TLB-mapped address matches as the program wrote it, never through the page it maps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/access.h"

enum watch_type : uint8_t { watch_write = 2, watch_read = 3, watch_access = 4 }; // as gdb's Z2, Z3, Z4

struct debug_hit {
    bool found;
    bool exact;             // a breakpoint set on this very address, not only on its folded one
    watch_type watch;       // for a watchpoint
    uint64_t watch_address; // the first accessed byte in the watched range, as the range was given
};

constexpr size_t code_breakpoint_capacity = 64;
constexpr size_t watchpoint_capacity = 16;

// Breakpoints are kept by the address given (low 32 bits), so that two on one byte through
// different segments come and go independently; inserting one that is there already succeeds
// and adds nothing. Return 0, or -1 when the table is full (insert) or holds no such entry.
int insert_code_breakpoint(uint64_t address);
int remove_code_breakpoint(uint64_t address);
int insert_watchpoint(watch_type type, uint64_t address, uint64_t length);
int remove_watchpoint(watch_type type, uint64_t address, uint64_t length);
void clear_debug_checks();

// Breakpoints and watchpoints set; the pass looks at nothing else while both are 0.
extern size_t code_breakpoint_count;
extern size_t watchpoint_count;

inline bool debug_checks_armed() {
    return (code_breakpoint_count | watchpoint_count) != 0;
}

// Where a code breakpoint may be: one bit for each word of a 16 KB span, by address bits 13..2,
// which folding an address leaves as they are. A clear bit rules a breakpoint out, so a console
// fast run, which looks before every fetch, asks the table only where one may be.
constexpr uint32_t breakpoint_filter_words = 4096;
extern uint64_t code_breakpoint_filter[breakpoint_filter_words / 64];

inline bool code_breakpoint_may_be_at(uint32_t address) {
    uint32_t word = (address >> 2) & (breakpoint_filter_words - 1);
    return (code_breakpoint_filter[word >> 6] >> (word & 63)) & 1;
}

// What the last breakpoint or watchpoint stop of the pass met.
extern debug_hit last_debug_hit;

// A breakpoint on the instruction that starts at address.
debug_hit find_code_breakpoint(uint32_t address);

// Whether a breakpoint would stop a fetch at some address of [first, first + size), a stretch of
// one segment, whose addresses fold as its first one does.
bool code_breakpoint_within(uint32_t first, uint32_t size);

// A watchpoint that the access would meet.
debug_hit find_watchpoint(const data_access& access);
