#include "fuzz_machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/memory_map.h"
#include "shell/rom_image.h"

namespace {
int image_descriptor = -1;
char image_name[64];
} // namespace

// A memory file: no disk traffic per input, and fopen of /proc/self/fd/N opens it afresh.
const char* write_image(const uint8_t* bytes, size_t size) {
    if (image_descriptor < 0) {
        image_descriptor = memfd_create("fuzz-image", 0);
        if (image_descriptor < 0) fuzz_failure("memfd_create failed");
        std::snprintf(image_name, sizeof image_name, "/proc/self/fd/%d", image_descriptor);
    }
    if (ftruncate(image_descriptor, 0) != 0) fuzz_failure("ftruncate failed");
    size_t written = 0;
    while (written < size) {
        ssize_t n = pwrite(image_descriptor, bytes + written, size - written, static_cast<off_t>(written));
        if (n <= 0) fuzz_failure("pwrite failed");
        written += static_cast<size_t>(n);
    }
    return image_name;
}

void open_pattern_cartridge() {
    static uint8_t image[8192];
    for (size_t i = 0; i < sizeof image; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    image[0] = 0x80;
    image[1] = 0x37;
    if (open_rom_image(write_image(image, sizeof image))) fuzz_failure("the cartridge image was refused");
}

void fuzz_failure(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::abort();
}
