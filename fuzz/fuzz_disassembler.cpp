// The disassemblers on any word: a boot text of at most 20 printable characters with the
// interpreter's own copy of the fields untouched, a console text within its limit at any address,
// and a name for any register number.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disasm/console_disassembler.h"
#include "disasm/disassembler.h"
#include "disasm/register_names.h"
#include "machine/decode.h"

namespace {

constexpr size_t longest_disassembly = 20;
constexpr size_t longest_register_name = 8; // "EntryLo0", "CacheErr", "ErrorEPC"

[[noreturn]] void fail(const char* what, uint32_t word, const char* text) {
    std::fprintf(stderr, "%s: %08X gives \"%s\"\n", what, word, text ? text : "(null)");
    std::abort();
}

struct scanned_text {
    size_t length; // up to limit + 1
    bool printable;
};

// The characters until the terminator, or the one past the limit, read one by one without
// AddressSanitizer's check of every byte (and UndefinedBehaviorSanitizer's of every pointer):
// those checks were most of the fuzzer's run. Out of line, so that its reads stay unchecked, and
// without coverage (coverage_ignorelist.txt).
[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) scanned_text
scan_text(const char* text, size_t limit) {
    unsigned misfits = 0;
    size_t length = 0;
    for (; length <= limit; ++length) {
        auto c = static_cast<unsigned char>(text[length]);
        if (c == 0) break;
        misfits |= static_cast<unsigned char>(c - 0x20) > 0x7E - 0x20;
    }
    return {length, misfits == 0};
}

// Each character printable until the terminator, within the limit, and the whole text with its
// terminator readable. For AddressSanitizer one byte in every eight and the terminator are
// enough: its shadow marks memory eight bytes at a time, and eight that are readable only in part
// (where a buffer ends) are always followed by eight that are not. Without coverage of its own
// (coverage_ignorelist.txt).
[[gnu::noinline]] void check_text(const char* what, uint32_t word, const char* text, size_t limit) {
    if (!text) fail(what, word, text);
    scanned_text scanned = scan_text(text, limit);
    if (scanned.length > limit || !scanned.printable) fail(what, word, text);
    for (size_t at = 0; at < scanned.length; at += 8)
        if (text[at] == '\0') fail(what, word, text); // never: the read is for the check
    if (text[scanned.length] != '\0') fail(what, word, text);
}

// The interpreter's fields as three values: kept and compared without a library copy or memcmp,
// which would be a call for every word.
struct field_bytes {
    uint64_t first, second;
    uint32_t last;
};
static_assert(sizeof(instruction_fields) == 20);

field_bytes bytes_of(const instruction_fields& fields) {
    const char* bytes = reinterpret_cast<const char*>(&fields);
    field_bytes out;
    std::memcpy(&out.first, bytes, 8);
    std::memcpy(&out.second, bytes + 8, 8);
    std::memcpy(&out.last, bytes + 16, 4);
    return out;
}

bool same_bytes(const field_bytes& a, const field_bytes& b) {
    return ((a.first ^ b.first) | (a.second ^ b.second) | (a.last ^ b.last)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                        (uint32_t{data[at + 2]} << 8) | data[at + 3];
        split_instruction(~word, decoded_instr);
        field_bytes interpreter_copy = bytes_of(decoded_instr);
        split_instruction(word, disasm_instr);
        check_text("disassembly", word, disassemble_instruction(), longest_disassembly);
        // Low addresses for high words and high for low ones, so targets wrap at both ends.
        uint32_t address = ~word & ~3u;
        const char* console_text = disassemble_console(word, address);
        check_text("console disassembly", word, console_text, console_text_limit);
        if (console_text[0] == '\0') fail("empty console disassembly", word, console_text);
        if (!same_bytes(interpreter_copy, bytes_of(decoded_instr)))
            fail("disassembly changed the interpreter's fields", word, "");
        check_text("gpr_name", word, gpr_name(word), longest_register_name);
        check_text("cop0_name", word, cop0_name(word), longest_register_name);
    }
    return 0;
}
