// The cartridge: the image's bytes in console order, held in memory and served to the cartridge
// domain of the map and to the boot-code copy. The shell opens the file; the machine owns the
// bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// The cartridge domain's size: bytes of a larger image are never reachable, so none are kept.
constexpr uint32_t cartridge_domain_size = 0x0FC00000u;

// Keeps the first cartridge_domain_size bytes of an image given in file order, turned into
// console order (every 16-bit pair exchanged when byteswapped). Replaces any earlier cartridge.
void insert_cartridge(const uint8_t* file_bytes, size_t size, int byteswapped);

// No cartridge: every offset lies beyond the end.
void eject_cartridge();

// Byte n of the image in console order. Returns 0 and sets *value when the image has that
// byte; returns -1 and leaves *value alone when it does not (beyond the end, or the one byte a
// byte-swapped image of odd length lacks: its pair partner is the file's last byte).
int read_cartridge_byte(uint32_t offset, uint8_t* value);
// The image's bytes from offset on, and how many of them up to length read as read_cartridge_byte
// reads them (0 past the end): for copies of many bytes at once.
const uint8_t* cartridge_bytes_from(uint32_t offset, uint32_t length, uint32_t* readable);

// Copies image bytes 0..4095 into sp_dmem in console order; bytes the image lacks copy as 0.
// progress, when given, is called with 65 before the word at offset 1024 and with 80 before the
// word at offset 3072.
void copy_boot_code(void (*progress)(int percent));
