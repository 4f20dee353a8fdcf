// Loads and stores: every byte goes through the memory map on its own, in ascending order, and
// is combined big-endian. The register is written only after all its bytes are read, so a base
// register that is also the destination is used with its old value throughout.
#include "machine/instruction_groups.h"
#include "machine/memory_map.h"

namespace {

uint64_t effective_address() {
    return cpu_state.gpr[decoded_instr.rs] + sign_extend_16(decoded_instr.immediate);
}

// Each byte is shifted into place on its own, so no read waits on the one before.
uint64_t read_big_endian(uint64_t address, unsigned bytes) {
    uint64_t value = 0;
    for (unsigned k = 0; k < bytes; ++k)
        value |= uint64_t{phys_read_byte(address + k)} << (8 * (bytes - 1 - k));
    return value;
}

int load(uint64_t value) {
    cpu_state.gpr[decoded_instr.rt] = value;
    return next_instruction();
}

} // namespace

int op_lb() {
    return load(sign_extend_8(phys_read_byte(effective_address())));
}
int op_lbu() {
    return load(phys_read_byte(effective_address()));
}
int op_lw() {
    return load(sign_extend_32(static_cast<uint32_t>(read_big_endian(effective_address(), 4))));
}
int op_ld() {
    return load(read_big_endian(effective_address(), 8));
}

// Only the low half is stored; a refused byte does not stop the others.
int op_sw() {
    uint64_t address = effective_address();
    uint32_t value = low_half(cpu_state.gpr[decoded_instr.rt]);
    for (unsigned k = 0; k < 4; ++k)
        phys_write_byte(address + k, value >> (24 - 8 * k));
    return next_instruction();
}
