// The image loader and the cartridge domain on any file. Input: a probe count, that many 32-bit
// image offsets, then the image file itself. The loader must accept exactly the two magics,
// read the entry address and the boot code in console order (bytes beyond the end read as 0),
// and every cartridge read must give the file's own byte or report that it has none, without
// stopping the run.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fuzz_machine.h"
#include "machine/memory_map.h"
#include "shell/rom_image.h"

namespace {

constexpr uint32_t last_cartridge_offset = cartridge_end - cartridge_base;

int progress_calls[4];
int progress_count;

void record_progress(int percent) {
    if (progress_count < 4) progress_calls[progress_count] = percent;
    ++progress_count;
}

// The console-order byte n of the file, or -1 when the file does not hold it.
int console_byte(const uint8_t* file, size_t size, int byteswapped, uint64_t n) {
    uint64_t file_offset = byteswapped ? (n ^ 1u) : n;
    return file_offset < size ? file[file_offset] : -1;
}

void check_probe(const uint8_t* file, size_t size, int byteswapped, uint32_t offset) {
    int expected = console_byte(file, size, byteswapped, offset);
    uint8_t value = 0xEE;
    int got = read_cartridge_byte(offset, &value);
    if ((got == 0) != (expected >= 0))
        fuzz_failure("offset %08X: read says %d, file says %d", offset, got, expected);
    if (expected >= 0 && value != expected)
        fuzz_failure("offset %08X: byte %02X, file %02X", offset, value, expected);
    if (offset > last_cartridge_offset) return;
    uint8_t mapped = phys_read_byte(uint64_t{cartridge_base} + offset);
    if (mapped != (expected >= 0 ? expected : 0))
        fuzz_failure("address %08X reads %02X", cartridge_base + offset, mapped);
    if (run_flag != 1) fuzz_failure("a cartridge read at %08X stopped the run", cartridge_base + offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input{data, size, 0};
    unsigned probes = take_byte(input) & 31;
    uint32_t offsets[31];
    for (unsigned i = 0; i < probes; ++i)
        offsets[i] = take_u32(input);
    const uint8_t* file = data + input.at;
    size_t file_size = bytes_left(input);

    close_rom_image();
    reset_touched_machine();
    const char* failure = open_rom_image(write_image(file, file_size));

    int magic = file_size >= 2 ? (file[0] << 8) | file[1] : -1;
    bool valid = magic == 0x8037 || magic == 0x3780;
    if (!valid) {
        if (!failure || std::strcmp(failure, rom_magic_failure) != 0)
            fuzz_failure("an image of %zu bytes: %s", file_size, failure ? failure : "accepted");
        close_rom_image();
        return 0;
    }
    if (failure) fuzz_failure("a valid magic was refused: %s", failure);
    int byteswapped = magic == 0x3780;
    if (rom_byteswapped != byteswapped) fuzz_failure("byte order %d for magic %04X", rom_byteswapped, magic);

    uint32_t entry = 0;
    for (uint64_t n = 8; n < 12; ++n) {
        int byte = console_byte(file, file_size, byteswapped, n);
        entry = (entry << 8) | static_cast<uint32_t>(byte < 0 ? 0 : byte);
    }
    if (rom_entry_pc != entry) fuzz_failure("entry %08X, expected %08X", rom_entry_pc, entry);

    progress_count = 0;
    copy_boot_code(record_progress);
    if (progress_count != 2 || progress_calls[0] != 65 || progress_calls[1] != 80)
        fuzz_failure("progress called %d times", progress_count);
    for (uint32_t n = 0; n < 4096; ++n) {
        int byte = console_byte(file, file_size, byteswapped, n);
        if (memory.sp_dmem[n] != (byte < 0 ? 0 : byte))
            fuzz_failure("sp_dmem %03X holds %02X", n, memory.sp_dmem[n]);
    }

    run_flag = 1;
    for (unsigned i = 0; i < probes; ++i)
        check_probe(file, file_size, byteswapped, offsets[i]);
    // The edges of every image: its first bytes, its last pair and just past its end.
    uint32_t end = static_cast<uint32_t>(file_size);
    for (uint32_t offset : {0u, 1u, end - 2, end - 1, end, end + 1, 4095u, 4096u, last_cartridge_offset})
        check_probe(file, file_size, byteswapped, offset);
    close_rom_image();
    return 0;
}
