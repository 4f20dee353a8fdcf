// The registers as gdb numbers them for a 64-bit MIPS target, and the target description that
// tells gdb so.
#pragma once
#include <cstddef>
#include <cstdint>

// 0-31 the general registers, 32 status, 33 lo, 34 hi, 35 badvaddr, 36 cause, 37 pc,
// 38-69 f0-f31, 70 fcsr, 71 fir.
constexpr unsigned gdb_register_count = 72;
constexpr unsigned gdb_status_register = 32;
constexpr unsigned gdb_lo_register = 33;
constexpr unsigned gdb_hi_register = 34;
constexpr unsigned gdb_badvaddr_register = 35;
constexpr unsigned gdb_cause_register = 36;
constexpr unsigned gdb_pc_register = 37;
constexpr unsigned gdb_first_fpr = 38;
constexpr unsigned gdb_fcsr_register = 70;
constexpr unsigned gdb_fir_register = 71;

// The address of the next fetch, sign-extended as the 64-bit CPU would hold it.
uint64_t gdb_visible_pc();

// Returns 0 and the value, or -1 for a number gdb's numbering does not have.
int read_gdb_register(unsigned number, uint64_t* value);

// A write of pc keeps its low 32 bits and abandons a pending delay slot; fcsr and fir ignore
// writes. Returns -1 for a number outside the numbering.
int write_gdb_register(unsigned number, uint64_t value);

// The XML text of target.xml and its length.
const char* target_description(size_t* length);
