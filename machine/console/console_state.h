// What the console model's VR4300 keeps beyond the register file the screens show (cpu_state).
// A plain struct: all zero is the state a program starts from.
#pragma once
#include <cstdint>

#include "machine/access.h"

struct tlb_entry {
    uint64_t page_mask;
    uint64_t entry_hi;  // VPN2 (masked by the page mask), R and ASID
    uint64_t entry_lo0; // the G bit of each half is the AND of both as written, as TLBR returns it
    uint64_t entry_lo1;
};

constexpr unsigned tlb_entry_count = 32;

// What the fetch half found, for the execute half: where the word came from and whether reading
// it raised an exception (then the word is 0 and the exception is taken before anything runs).
struct console_fetch_record {
    uint32_t address;   // the instruction's own 32-bit address
    int from_slot;      // 1: the word is a delay slot's
    int faulted;        // 1: the fetch raised the exception below
    uint8_t code;       // its ExcCode
    int refill;         // a TLB miss: the refill vector unless EXL is set
    uint64_t bad_vaddr; // BadVAddr
    int wide_target;    // the address error of an unrepresentable target: EPC is bad_vaddr too
};

// A fetch's record started afresh, member by member: a record built on the stack and copied whole
// may bring its padding bytes with it, and a machine's state is compared byte for byte.
inline void start_fetch_record(console_fetch_record& fetch, uint32_t address, int from_slot) {
    fetch.address = address;
    fetch.from_slot = from_slot;
    fetch.faulted = 0;
    fetch.code = 0;
    fetch.refill = 0;
    fetch.bad_vaddr = 0;
    fetch.wide_target = 0;
}

struct console_cpu_state {
    uint32_t fcr31; // the FPU's control and status register
    int ll_bit;     // set by LL and LLD, cleared by ERET; SC and SCD store only while it is set
    tlb_entry tlb[tlb_entry_count];
    int count_phase;     // Count advances every second cycle: 1 between the two
    uint64_t cop0_latch; // the last value moved to COP0; the unused register numbers read it back
    // A jump or ERET to a 64-bit address the 32-bit pc cannot hold: the fetch at the low half
    // takes an address error with the whole address instead.
    int wide_target_pending;
    uint64_t wide_target;
    console_fetch_record fetch;
    data_access last_data_access; // what the pass since the last fetch read or wrote
};
