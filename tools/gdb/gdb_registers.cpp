#include "tools/gdb/gdb_registers.h"

#include <cstddef>
#include <cstdio>

#include "disasm/register_names.h"
#include "machine/console/console_devices.h"
#include "machine/console/fpu.h"
#include "machine/cpu_state.h"
#include "machine/memory_map.h"

namespace {

constexpr unsigned cop0_badvaddr = 8;
constexpr unsigned cop0_status = 12;
constexpr unsigned cop0_cause = 13;

// The boot model's floating-point unit has no control registers of its own: both read 0.
constexpr uint64_t fcsr_value = 0;
constexpr uint64_t fir_value = 0;
// The console's FCR0: implementation 0x0A, revision 0.0, as CFC1 reads it on the VR4300.
constexpr uint64_t console_fir_value = 0x00000A00u;

// The COP0 registers that gdb's own cp0 feature leaves out, from gdb_first_extra_cop0 on. The
// reserved numbers (7, 21 to 25, 31) are no registers of the CPU and are left out too.
constexpr uint8_t extra_cop0_numbers[gdb_extra_cop0_count] = {
    0,  1,  2,  3,  4,  5,  6,  9,  // Index, Random, EntryLo0, EntryLo1, Context, PageMask, Wired, Count
    10, 11, 14, 15, 16, 17, 18, 19, // EntryHi, Compare, EPC, PRevID, Config, LLAddr, WatchLo, WatchHi
    20, 26, 27, 28, 29, 30,         // XContext, PErr, CacheErr, TagLo, TagHi, ErrorEPC
};

uint64_t* register_storage(unsigned number) {
    if (number < 32) return &cpu_state.gpr[number];
    if (number >= gdb_first_fpr && number < gdb_first_fpr + 32) return &cpu_state.fpr[number - gdb_first_fpr];
    if (int cop0 = cop0_number_of(number); cop0 >= 0) return &cpu_state.cop0[cop0];
    switch (number) {
    case gdb_status_register:
        return &cpu_state.cop0[cop0_status];
    case gdb_lo_register:
        return &cpu_state.lo;
    case gdb_hi_register:
        return &cpu_state.hi;
    case gdb_badvaddr_register:
        return &cpu_state.cop0[cop0_badvaddr];
    case gdb_cause_register:
        return &cpu_state.cop0[cop0_cause];
    }
    return nullptr;
}

// A text that does not fit is left out whole, so a document never ends in the middle of a line
// (the tests read the closing tag).
size_t append(char* out, size_t used, size_t capacity, const char* text) {
    int written = std::snprintf(out + used, capacity - used, "%s", text);
    if (written < 0 || static_cast<size_t>(written) >= capacity - used) {
        out[used] = '\0';
        return used;
    }
    return used + static_cast<size_t>(written);
}

size_t append_register(char* out, size_t used, size_t capacity, const char* name, unsigned number,
                       const char* extra) {
    char line[128];
    std::snprintf(line, sizeof line, "    <reg name=\"%s\" bitsize=\"64\" regnum=\"%u\"%s/>\n", name, number,
                  extra);
    return append(out, used, capacity, line);
}

// Where gdb may name a physical address: as it is, and through kseg0 and kseg1 zero-extended and
// sign-extended. The stub folds all of them to the same byte.
constexpr uint64_t address_views[] = {
    0x0000000000000000u, 0x0000000080000000u, 0x00000000A0000000u, 0xFFFFFFFF80000000u, 0xFFFFFFFFA0000000u,
};

size_t append_region(char* out, size_t used, size_t capacity, const char* type, uint64_t start,
                     uint64_t length) {
    char line[128];
    std::snprintf(line, sizeof line, "  <memory type=\"%s\" start=\"0x%llx\" length=\"0x%llx\"/>\n", type,
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(length));
    return append(out, used, capacity, line);
}

constexpr const char* memory_map_head =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory "
    "Map V1.0//EN\" \"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n<memory-map>\n";

// The documented map's own blocks as ram (the SP program-counter window aliases the SP
// registers) and the cartridge domain as rom, seen from one base. The console's bus answers the
// same blocks, with RDRAM as large as the console has installed.
size_t append_view(char* out, size_t used, size_t capacity, uint64_t view,
                   uint64_t rdram_length = rdram_size) {
    for (size_t n = 0; n < boot_memory_block_count; ++n) {
        const memory_block& block = boot_memory_blocks[n];
        uint64_t length = block.storage == offsetof(memory_blocks, rdram) ? rdram_length : block.size;
        used = append_region(out, used, capacity, "ram", view + block.first, length);
    }
    return append_region(out, used, capacity, "rom", view + cartridge_base,
                         uint64_t{cartridge_end} - cartridge_base + 1);
}

// The console's segments that the TLB maps: kuseg, and ksseg with kseg3 above kseg1. What they
// hold is the TLB's to say, so each is ram whole and the stub answers an error for a byte that
// no entry maps.
constexpr uint64_t kuseg_size = 0x80000000u;
constexpr uint64_t mapped_kernel_base = 0xC0000000u;
constexpr uint64_t mapped_kernel_size = 0x40000000u;
constexpr uint64_t kernel_halves[] = {0, 0xFFFFFFFF00000000u}; // as 32-bit addresses, sign-extended

// The console has no physical view: a low address is kuseg there. kseg0 and kseg1 are block by
// block as on the boot model, as 32-bit addresses and sign-extended; in address order.
const char* console_memory_map(size_t* length) {
    static char text[8192];
    const size_t capacity = sizeof text;
    uint64_t rdram_length = uint64_t{console_rdram_megabytes()} << 20;
    size_t used = append(text, 0, capacity, memory_map_head);
    used = append_region(text, used, capacity, "ram", 0, kuseg_size);
    for (uint64_t high : kernel_halves) {
        used = append_view(text, used, capacity, high | 0x80000000u, rdram_length);
        used = append_view(text, used, capacity, high | 0xA0000000u, rdram_length);
        used = append_region(text, used, capacity, "ram", high | mapped_kernel_base, mapped_kernel_size);
    }
    used = append(text, used, capacity, "</memory-map>\n");
    *length = used;
    return text;
}

} // namespace

int cop0_number_of(unsigned gdb_number) {
    if (gdb_number < gdb_first_extra_cop0 || gdb_number >= gdb_register_count) return -1;
    return extra_cop0_numbers[gdb_number - gdb_first_extra_cop0];
}

uint64_t gdb_visible_pc() {
    uint32_t next = cpu_state.delay_slot_pending ? cpu_state.delay_slot_pc : cpu_state.pc;
    return sign_extend_32(next);
}

int read_gdb_register(unsigned number, uint64_t* value) {
    if (number == gdb_pc_register) {
        *value = gdb_visible_pc();
        return 0;
    }
    if (number == gdb_fcsr_register || number == gdb_fir_register) {
        if (machine.model == model_console)
            *value = number == gdb_fcsr_register ? uint64_t{console_cpu.fcr31} : console_fir_value;
        else
            *value = number == gdb_fcsr_register ? fcsr_value : fir_value;
        return 0;
    }
    uint64_t* storage = register_storage(number);
    if (!storage) return -1;
    *value = *storage;
    return 0;
}

int write_gdb_register(unsigned number, uint64_t value) {
    if (number == gdb_pc_register) {
        cpu_state.pc = low_half(value);
        cpu_state.delay_slot_pending = 0;
        // A jump to a 64-bit address the pc cannot hold is abandoned with the slot.
        console_cpu.wide_target_pending = 0;
        return 0;
    }
    // FCR31 keeps only the bits the VR4300 has; a write raises nothing, since no CTC1 ran.
    if (number == gdb_fcsr_register && machine.model == model_console) {
        fpu_write_fcr31(low_half(value), &console_cpu.fcr31);
        return 0;
    }
    if (number == gdb_fcsr_register || number == gdb_fir_register) return 0;
    uint64_t* storage = register_storage(number);
    if (!storage) return -1;
    *storage = value;
    return 0;
}

const char* target_description(size_t* length) {
    static char text[8192];
    static size_t used;
    if (used == 0) {
        const size_t capacity = sizeof text;
        used =
            append(text, used, capacity,
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n<target>\n"
                   "  <architecture>mips:4000</architecture>\n  <feature name=\"org.gnu.gdb.mips.cpu\">\n");
        char name[8];
        for (unsigned i = 0; i < 32; ++i) {
            std::snprintf(name, sizeof name, "r%u", i);
            used = append_register(text, used, capacity, name, i, "");
        }
        used = append_register(text, used, capacity, "lo", gdb_lo_register, "");
        used = append_register(text, used, capacity, "hi", gdb_hi_register, "");
        used = append_register(text, used, capacity, "pc", gdb_pc_register, "");
        used = append(text, used, capacity, "  </feature>\n  <feature name=\"org.gnu.gdb.mips.cp0\">\n");
        used = append_register(text, used, capacity, "status", gdb_status_register, "");
        used = append_register(text, used, capacity, "badvaddr", gdb_badvaddr_register, "");
        used = append_register(text, used, capacity, "cause", gdb_cause_register, "");
        used = append(text, used, capacity, "  </feature>\n  <feature name=\"org.gnu.gdb.mips.fpu\">\n");
        for (unsigned i = 0; i < 32; ++i) {
            std::snprintf(name, sizeof name, "f%u", i);
            used = append_register(text, used, capacity, name, gdb_first_fpr + i, " type=\"ieee_double\"");
        }
        used = append_register(text, used, capacity, "fcsr", gdb_fcsr_register, " group=\"float\"");
        used = append_register(text, used, capacity, "fir", gdb_fir_register, " group=\"float\"");
        // gdb shows registers of a feature it does not know like general ones, under the names given.
        used = append(text, used, capacity, "  </feature>\n  <feature name=\"mivora.cop0\">\n");
        for (unsigned i = 0; i < gdb_extra_cop0_count; ++i)
            used = append_register(text, used, capacity, cop0_name(extra_cop0_numbers[i]),
                                   gdb_first_extra_cop0 + i, "");
        used = append(text, used, capacity, "  </feature>\n</target>\n");
    }
    *length = used;
    return text;
}

const char* memory_map_description(size_t* length) {
    if (machine.model == model_console) return console_memory_map(length);
    static char text[8192];
    static size_t used;
    if (used == 0) {
        const size_t capacity = sizeof text;
        used = append(text, used, capacity, memory_map_head);
        for (uint64_t view : address_views)
            used = append_view(text, used, capacity, view);
        used = append(text, used, capacity, "</memory-map>\n");
    }
    *length = used;
    return text;
}
