// The translations the CPU keeps for the accesses after them: for each of fetch, load and store,
// the last stretch of virtual addresses that one translation mapped straight onto plain memory
// (flat RDRAM or the SP memories), with the host bytes behind it.
//
// A window lives outside the machine state, so no snapshot or comparison of the state ever sees
// it, and every use checks it against everything its translation depended on: Status's mode
// bits, RDRAM's layout and, for a TLB page, the ASID, the entry's four words and the count of TLB
// writes (a lower entry written to match the address too). A change by the program, a debugger,
// gdb or a test is seen the same way, and nothing has to be told of it.
#pragma once
#include <cstdint>
#include <cstring>

#include "machine/console/console_cop0.h"
#include "machine/console/console_state.h"
#include "machine/console/console_tlb.h"
#include "machine/machine_state.h"

struct translation_window {
    uint64_t first;       // the first virtual address
    uint64_t size;        // 0: no window
    uint8_t* host;        // the byte behind first
    uint32_t physical;    // the physical address of first
    uint32_t mode;        // Status's mode bits it was found under
    uint32_t flat_end;    // RDRAM's flat extent it was found under
    int entry;            // the TLB entry it came through, or -1 for a direct segment
    uint64_t tlb_writes;  // the TLB writes made when it was found
    uint64_t asid;        // EntryHi's ASID it was found under
    tlb_entry entry_seen; // the entry's words when it was found
};

struct translation_windows {
    translation_window fetch;
    translation_window load;
    translation_window store;
    uint64_t tlb_writes; // TLBWI and TLBWR so far
};
extern translation_windows console_windows;

// The Status bits a translation depends on: KX, SX, UX, KSU, ERL and EXL.
constexpr uint32_t translation_mode_bits = 0xFEu;

bool tlb_window_current(const translation_window& window);

// The window's translation is still the one it was found under.
inline bool window_current(const translation_window& window) {
    if (window.mode != (status_register() & translation_mode_bits)) return false;
    if (window.flat_end != machine.devices.rdram_flat_end) return false;
    return window.entry < 0 || tlb_window_current(window);
}

// The window holds the address, and its translation is still current. The stretch is aligned
// and at least 4 KB, so an aligned word or doubleword lies in it whole or not at all: the first
// byte answers for the access.
inline bool window_holds(const translation_window& window, uint64_t virtual_address) {
    return virtual_address - window.first < window.size && window_current(window);
}

// Translates through the window of the kind when it holds the address, else in full (and keeps
// the window for the next access when the page lies in plain memory).
translation translate_and_keep(translation_window& window, uint64_t virtual_address, translation_kind kind);

inline translation translate_through(translation_window& window, uint64_t virtual_address,
                                     translation_kind kind) {
    if (window_holds(window, virtual_address))
        return {-1, 0, window.physical + static_cast<uint32_t>(virtual_address - window.first), window.entry,
                0};
    return translate_and_keep(window, virtual_address, kind);
}

// A window taken on trust for the length of a fast run (console_run), which runs nothing that
// could change what a translation depends on: only the range is checked. Size 0: none.
struct trusted_window {
    uint64_t first;
    uint64_t size;
    uint8_t* host;
    uint32_t physical;
};

// The fast run's data windows; both empty outside one. running tells an access outside them to
// leave the fast run, which then gives the instruction a whole pass.
struct fast_run_windows {
    trusted_window load;
    trusted_window store;
    bool running;
};
extern fast_run_windows trusted_windows;

inline trusted_window trust(const translation_window& window) {
    if (window.size == 0 || !window_current(window)) return {};
    return {window.first, window.size, window.host, window.physical};
}
