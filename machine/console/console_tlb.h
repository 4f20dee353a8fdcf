// Address translation: the segments of the 32-bit and 64-bit kernel, supervisor and user address
// spaces, and the 32-entry TLB with its four instructions.
#pragma once
#include <cstdint>

#include "machine/console/console_cop0.h"

enum translation_kind : uint8_t { translate_fetch, translate_load, translate_store };

struct translation {
    int exception;     // -1, or the ExcCode the access raises
    int refill;        // a TLB miss (the refill vector), not an invalid or modified page
    uint32_t physical; // with exception -1
    int entry;         // the TLB entry that mapped it, or -1 for a direct segment
    uint64_t stretch;  // the aligned stretch around the address mapped the same way: a page, 512 MB
};

// Translates a virtual address for the current mode (Status KSU, EXL, ERL, KX/SX/UX) without
// changing any state. In a 32-bit address space only the low half counts: the address is the
// sign extension of its low 32 bits.
translation translate_address(uint64_t virtual_address, translation_kind kind);

// The address as the current mode uses it: whole in a 64-bit space, else its low half
// sign-extended.
// Inline: every load and store computes its address through it.
inline uint64_t mode_address(uint64_t virtual_address) {
    return wide_addressing() ? virtual_address : sign_extend_32(low_half(virtual_address));
}

// TLBR, TLBWI, TLBWR and TLBP on Index, Random, PageMask, EntryHi and EntryLo0/1.
void tlb_read();
void tlb_write_indexed();
void tlb_write_random();
void tlb_probe();
