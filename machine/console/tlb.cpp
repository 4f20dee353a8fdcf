// The VR4300's address spaces and its TLB. Every segment is decoded from the mode bits in Status;
// mapped segments go through the 32 entries, the kernel's direct segments subtract their base.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/console/console_cop0.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/console/translation_window.h"

namespace {

// EntryHi's R and VPN2 fields, and its ASID.
constexpr uint64_t region_and_vpn2 = 0xC00000FFFFFFE000ull;
constexpr uint64_t asid_bits = 0xFF;
constexpr uint64_t page_mask_bits = 0x01FFE000ull;
constexpr uint64_t entry_lo_global = 1;
constexpr uint64_t entry_lo_valid = 2;
constexpr uint64_t entry_lo_dirty = 4;
constexpr unsigned entry_lo_pfn_shift = 6;

// The user segment (kuseg, xuseg...) of a 64-bit space is 2^40 bytes; so are xsseg and xkseg
// (the last less its top 2 GB, which ckseg0 and above take).
constexpr uint64_t segment_40_bits = 0x0000010000000000ull;
constexpr uint64_t xsseg_base = 0x4000000000000000ull;
constexpr uint64_t xkphys_base = 0x8000000000000000ull;
constexpr uint64_t xkseg_base = 0xC000000000000000ull;
constexpr uint64_t xkseg_end = 0xC00000FF80000000ull;
constexpr uint64_t compatibility_base = 0xFFFFFFFF80000000ull; // ckseg0 and above
// xkphys: bits 61..59 choose the cache attribute, which nothing here models; bits 58..32 must be
// zero, since the physical address has 32 bits.
constexpr uint64_t xkphys_hole_bits = 0x07FFFFFF00000000ull;

constexpr uint32_t kseg0 = 0x80000000u;
constexpr uint32_t kseg1 = 0xA0000000u;
constexpr uint32_t ksseg = 0xC0000000u;
constexpr uint32_t kseg3 = 0xE0000000u;

int address_error(translation_kind kind) {
    return kind == translate_store ? exception_code::address_store : exception_code::address_load;
}
int tlb_exception(translation_kind kind) {
    return kind == translate_store ? exception_code::tlb_store : exception_code::tlb_load;
}

// Every direct segment maps at least each aligned 512 MB of itself in one piece.
constexpr uint64_t direct_stretch = 0x20000000u;

translation fault(int code, int refill = 0) {
    return {code, refill, 0, -1, 0};
}
translation direct(uint32_t physical) {
    return {-1, 0, physical, -1, direct_stretch};
}

// The bytes one entry maps in each of its two pages: 4 KB for a page mask of 0, up to 16 MB.
uint64_t page_size(const tlb_entry& entry) {
    return ((entry.page_mask | 0x1FFF) + 1) >> 1;
}

bool entry_is_global(const tlb_entry& entry) {
    return (entry.entry_lo0 & entry.entry_lo1 & entry_lo_global) != 0;
}

bool entry_matches(const tlb_entry& entry, uint64_t entry_hi) {
    uint64_t compared = region_and_vpn2 & ~entry.page_mask;
    if ((entry.entry_hi ^ entry_hi) & compared) return false;
    return entry_is_global(entry) || ((entry.entry_hi ^ entry_hi) & asid_bits) == 0;
}

// The first matching entry, or -1. Two matching entries are a programming error the manual
// leaves undefined; the lowest-numbered one wins here.
int find_entry(uint64_t entry_hi) {
    for (unsigned n = 0; n < tlb_entry_count; ++n)
        if (entry_matches(console_cpu.tlb[n], entry_hi)) return static_cast<int>(n);
    return -1;
}

translation through_tlb(uint64_t address, translation_kind kind) {
    uint64_t asid = cpu_state.cop0[cop0_reg::entry_hi] & asid_bits;
    int found = find_entry((address & region_and_vpn2) | asid);
    if (found < 0) return fault(tlb_exception(kind), 1);
    const tlb_entry& entry = console_cpu.tlb[found];
    uint64_t size = page_size(entry);
    uint64_t entry_lo = (address & size) ? entry.entry_lo1 : entry.entry_lo0;
    if (!(entry_lo & entry_lo_valid)) return fault(tlb_exception(kind));
    if (kind == translate_store && !(entry_lo & entry_lo_dirty)) return fault(exception_code::tlb_modified);
    // The frame number's bits below the page size are the offset's: the offset replaces them.
    uint64_t frame = (entry_lo >> entry_lo_pfn_shift) << 12;
    return {-1, 0, static_cast<uint32_t>((frame & ~(size - 1)) | (address & (size - 1))), found, size};
}

translation translate_32(uint32_t address, translation_kind kind, privilege_level privilege) {
    uint64_t extended = sign_extend_32(address);
    if (address < kseg0) {
        // With ERL set the kernel's user segment maps straight through, for the error handler.
        if (privilege == kernel_mode && (status_register() & status_bits::erl)) return direct(address);
        return through_tlb(extended, kind);
    }
    if (privilege == user_mode) return fault(address_error(kind));
    if (privilege == supervisor_mode) {
        if (address >= ksseg && address < kseg3) return through_tlb(extended, kind);
        return fault(address_error(kind));
    }
    if (address < kseg1) return direct(address - kseg0);
    if (address < ksseg) return direct(address - kseg1);
    return through_tlb(extended, kind);
}

translation translate_64(uint64_t address, translation_kind kind, privilege_level privilege) {
    if (address < segment_40_bits) {
        if (privilege == kernel_mode && (status_register() & status_bits::erl) && address < kseg0)
            return direct(static_cast<uint32_t>(address));
        return through_tlb(address, kind);
    }
    if (privilege == user_mode) return fault(address_error(kind));
    if (address >= xsseg_base && address - xsseg_base < segment_40_bits) return through_tlb(address, kind);
    if (address >= compatibility_base) {
        uint32_t low = low_half(address);
        if (low >= ksseg && low < kseg3) return through_tlb(address, kind); // csseg, supervisor too
        if (privilege == supervisor_mode) return fault(address_error(kind));
        if (low < kseg1) return direct(low - kseg0);
        if (low < ksseg) return direct(low - kseg1);
        return through_tlb(address, kind);
    }
    if (privilege == supervisor_mode) return fault(address_error(kind));
    if (address >= xkphys_base && address < xkseg_base) {
        if (address & xkphys_hole_bits) return fault(address_error(kind));
        return direct(low_half(address));
    }
    if (address >= xkseg_base && address < xkseg_end) return through_tlb(address, kind);
    return fault(address_error(kind));
}

void write_entry(unsigned n) {
    tlb_entry& entry = console_cpu.tlb[n & (tlb_entry_count - 1)];
    entry.page_mask = cpu_state.cop0[cop0_reg::page_mask] & page_mask_bits;
    entry.entry_hi = cpu_state.cop0[cop0_reg::entry_hi] & (region_and_vpn2 | asid_bits) & ~entry.page_mask;
    uint64_t lo0 = cpu_state.cop0[cop0_reg::entry_lo0];
    uint64_t lo1 = cpu_state.cop0[cop0_reg::entry_lo1];
    // One G bit per entry: set only when both halves were written with it.
    uint64_t global = lo0 & lo1 & entry_lo_global;
    entry.entry_lo0 = (lo0 & ~entry_lo_global) | global;
    entry.entry_lo1 = (lo1 & ~entry_lo_global) | global;
    ++console_windows.tlb_writes;
}

// The plain memory a physical address lies in: its first physical address, its size and its
// bytes; size 0 where the bus has anything else behind it. The SP memories lie side by side in
// the bus's map and in memory_blocks alike, so they make one piece.
struct plain_memory {
    uint32_t first;
    uint32_t size;
    uint8_t* host;
};

constexpr uint32_t sp_memory_first = 0x04000000u;
static_assert(offsetof(memory_blocks, sp_imem) == offsetof(memory_blocks, sp_dmem) + sizeof memory.sp_dmem);

plain_memory plain_memory_at(uint32_t physical) {
    uint32_t flat_end = machine.devices.rdram_flat_end;
    if (physical < flat_end) return {0, flat_end, memory.rdram};
    constexpr uint32_t sp_size = sizeof memory.sp_dmem + sizeof memory.sp_imem;
    if (physical - sp_memory_first < sp_size) return {sp_memory_first, sp_size, memory.sp_dmem};
    return {0, 0, nullptr};
}

} // namespace

translation_windows console_windows;
fast_run_windows trusted_windows;

bool tlb_window_current(const translation_window& window) {
    if (window.tlb_writes != console_windows.tlb_writes) return false;
    if (window.asid != (cpu_state.cop0[cop0_reg::entry_hi] & asid_bits)) return false;
    return std::memcmp(&window.entry_seen, &console_cpu.tlb[window.entry], sizeof window.entry_seen) == 0;
}

// The window is the part of the translation's stretch that lies in one piece of plain memory.
translation translate_and_keep(translation_window& window, uint64_t virtual_address, translation_kind kind) {
    translation t = translate_address(virtual_address, kind);
    if (t.exception >= 0) return t;
    plain_memory piece = plain_memory_at(t.physical);
    if (piece.size == 0) return t;
    uint64_t stretch_first = virtual_address & ~(t.stretch - 1);
    uint64_t offset = virtual_address - stretch_first; // the same below the physical address
    uint64_t below = t.physical - piece.first;
    uint64_t back = below < offset ? below : offset;
    uint64_t ahead = piece.first + uint64_t{piece.size} - t.physical;
    if (t.stretch - offset < ahead) ahead = t.stretch - offset;
    window.first = virtual_address - back;
    window.size = back + ahead;
    window.physical = t.physical - static_cast<uint32_t>(back);
    window.host = piece.host + (window.physical - piece.first);
    window.mode = status_register() & translation_mode_bits;
    window.flat_end = machine.devices.rdram_flat_end;
    window.entry = t.entry;
    window.tlb_writes = console_windows.tlb_writes;
    window.asid = cpu_state.cop0[cop0_reg::entry_hi] & asid_bits;
    if (t.entry >= 0) window.entry_seen = console_cpu.tlb[t.entry];
    return t;
}

translation translate_address(uint64_t virtual_address, translation_kind kind) {
    privilege_level privilege = current_privilege();
    if (wide_addressing()) return translate_64(virtual_address, kind, privilege);
    return translate_32(low_half(virtual_address), kind, privilege);
}

// Index and Random have six bits; the entry is chosen by the low five.
void tlb_read() {
    const tlb_entry& entry = console_cpu.tlb[cpu_state.cop0[cop0_reg::index] & (tlb_entry_count - 1)];
    cpu_state.cop0[cop0_reg::page_mask] = entry.page_mask;
    cpu_state.cop0[cop0_reg::entry_hi] = entry.entry_hi;
    cpu_state.cop0[cop0_reg::entry_lo0] = entry.entry_lo0;
    cpu_state.cop0[cop0_reg::entry_lo1] = entry.entry_lo1;
}

void tlb_write_indexed() {
    write_entry(static_cast<unsigned>(cpu_state.cop0[cop0_reg::index]));
}

void tlb_write_random() {
    write_entry(static_cast<unsigned>(cpu_state.cop0[cop0_reg::random]));
}

// A miss sets the probe bit and leaves the index field as it was.
void tlb_probe() {
    constexpr uint64_t probe_failed = 0x80000000u;
    int found = find_entry(cpu_state.cop0[cop0_reg::entry_hi]);
    uint64_t& index = cpu_state.cop0[cop0_reg::index];
    index = found < 0 ? (index | probe_failed) : static_cast<uint64_t>(found);
}
