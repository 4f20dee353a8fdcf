#include "machine/cartridge.h"

#include <cstring>
#include <vector>

#include "machine/machine_state.h"

namespace {

// Console order. A byte-swapped image of odd length N has console bytes 0..N, of which N - 1
// has no file byte behind it (its partner N is the file's last byte): it is held as 0 and
// reported missing.
std::vector<uint8_t> cartridge_bytes;
uint32_t missing_offset;
bool has_missing;

} // namespace

void insert_cartridge(const uint8_t* file_bytes, size_t size, int byteswapped) {
    if (size > cartridge_domain_size) size = cartridge_domain_size;
    has_missing = byteswapped && (size & 1u);
    size_t console_size = has_missing ? size + 1 : size;
    cartridge_bytes.assign(console_size, 0);
    for (size_t n = 0; n < console_size; ++n) {
        size_t file_offset = byteswapped ? (n ^ 1u) : n;
        if (file_offset < size) cartridge_bytes[n] = file_bytes[file_offset];
    }
    missing_offset = has_missing ? static_cast<uint32_t>(size - 1) : 0;
    put_cartridge_view({cartridge_bytes.data(), static_cast<uint32_t>(console_size)});
}

void eject_cartridge() {
    cartridge_bytes.clear();
    cartridge_bytes.shrink_to_fit();
    has_missing = false;
    missing_offset = 0;
    put_cartridge_view({nullptr, 0});
}

int read_cartridge_byte(uint32_t offset, uint8_t* value) {
    const cartridge_view& cartridge = machine.cartridge;
    if (offset >= cartridge.size || (has_missing && offset == missing_offset)) return -1;
    *value = cartridge.bytes[offset];
    return 0;
}

const uint8_t* cartridge_bytes_from(uint32_t offset, uint32_t length, uint32_t* readable) {
    const cartridge_view& cartridge = machine.cartridge;
    uint32_t end = has_missing ? missing_offset : cartridge.size;
    *readable = offset < end ? (end - offset < length ? end - offset : length) : 0;
    return *readable ? cartridge.bytes + offset : nullptr;
}

void copy_boot_code(void (*progress)(int percent)) {
    for (uint32_t offset = 0; offset < 4096; ++offset) {
        if (progress && offset == 1024) progress(65);
        if (progress && offset == 3072) progress(80);
        uint8_t byte = 0;
        read_cartridge_byte(offset, &byte);
        memory.sp_dmem[offset] = byte;
    }
}
