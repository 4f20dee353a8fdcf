#include "tools/gdb/gdb_registers.h"

#include <cstdio>

#include "machine/cpu_state.h"

namespace {

constexpr unsigned cop0_badvaddr = 8;
constexpr unsigned cop0_status = 12;
constexpr unsigned cop0_cause = 13;

// The floating-point unit of this machine has no control registers of its own: both read 0.
constexpr uint64_t fcsr_value = 0;
constexpr uint64_t fir_value = 0;

uint64_t* register_storage(unsigned number) {
    if (number < 32) return &cpu_state.gpr[number];
    if (number >= gdb_first_fpr && number < gdb_first_fpr + 32) return &cpu_state.fpr[number - gdb_first_fpr];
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

size_t append(char* out, size_t used, size_t capacity, const char* text) {
    int written = std::snprintf(out + used, capacity - used, "%s", text);
    return written < 0 ? used : used + static_cast<size_t>(written);
}

size_t append_register(char* out, size_t used, size_t capacity, const char* name, unsigned number,
                       const char* extra) {
    char line[128];
    std::snprintf(line, sizeof line, "    <reg name=\"%s\" bitsize=\"64\" regnum=\"%u\"%s/>\n", name, number,
                  extra);
    return append(out, used, capacity, line);
}

} // namespace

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
        used = append(text, used, capacity, "  </feature>\n</target>\n");
    }
    *length = used;
    return text;
}
