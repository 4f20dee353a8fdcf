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

// The characters until the terminator, or the one past the limit, read one by one without
// AddressSanitizer's check of every byte (and UndefinedBehaviorSanitizer's of every pointer):
// those checks were most of the fuzzer's run. Returns the length, limit + 1 for a text too long,
// and ORs into misfits what is not printable.
[[gnu::always_inline]] inline __attribute__((no_sanitize("address", "undefined"))) size_t
scan_text(const char* text, size_t limit, unsigned& misfits) {
    size_t length = 0;
    for (; length <= limit; ++length) {
        auto c = static_cast<unsigned char>(text[length]);
        if (c == 0) break;
        misfits |= static_cast<unsigned char>(c - 0x20) > 0x7E - 0x20;
    }
    return length;
}

// A word's four texts: the boot model's, the console's and the two register names.
constexpr unsigned text_count = 4;
constexpr const char* text_whats[text_count] = {"disassembly", "console disassembly", "gpr_name",
                                                "cop0_name"};
constexpr size_t text_limits[text_count] = {longest_disassembly, console_text_limit, longest_register_name,
                                            longest_register_name};

struct scanned_texts {
    uint8_t length[text_count];
    uint8_t misfits[text_count];
};

// The four in one call, out of line so that its reads stay unchecked, and without coverage
// (coverage_ignorelist.txt).
[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) scanned_texts
scan_texts(const char* boot, const char* console, const char* gpr, const char* cop0) {
    const char* texts[text_count] = {boot, console, gpr, cop0};
    scanned_texts scanned;
    for (unsigned i = 0; i < text_count; ++i) {
        unsigned misfits = 0;
        scanned.length[i] = static_cast<uint8_t>(scan_text(texts[i], text_limits[i], misfits));
        scanned.misfits[i] = static_cast<uint8_t>(misfits);
    }
    return scanned;
}

// Each character printable until the terminator, within the limit, and the whole text with its
// terminator readable. For AddressSanitizer one byte in every eight and the terminator are
// enough: its shadow marks memory eight bytes at a time, and eight that are readable only in part
// (where a buffer ends) are always followed by eight that are not.
[[gnu::always_inline]] inline void check_scanned(unsigned i, uint32_t word, const char* text,
                                                 const scanned_texts& scanned) {
    size_t length = scanned.length[i];
    if (length > text_limits[i] || scanned.misfits[i] != 0) fail(text_whats[i], word, text);
    for (size_t at = 0; at < length; at += 8)
        if (text[at] == '\0') fail(text_whats[i], word, text); // never: the read is for the check
    if (text[length] != '\0') fail(text_whats[i], word, text);
}

// The four texts of a word in one call, without coverage of its own (coverage_ignorelist.txt):
// a call for each, and another for each scan, cost more than the checks.
[[gnu::noinline]] void check_texts(uint32_t word, const char* boot, const char* console, const char* gpr,
                                   const char* cop0) {
    if (!boot || !console || !gpr || !cop0) fail("null text", word, nullptr);
    scanned_texts scanned = scan_texts(boot, console, gpr, cop0);
    check_scanned(0, word, boot, scanned);
    check_scanned(1, word, console, scanned);
    if (scanned.length[1] == 0) fail("empty console disassembly", word, console);
    check_scanned(2, word, gpr, scanned);
    check_scanned(3, word, cop0, scanned);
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
    if (size < 4) return 0;
    // The interpreter's copy holds the fields of the first word inverted, once for the whole
    // input: any store of the disassemblers into it shows as a change after the word that made it.
    split_instruction(
        ~((uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3]),
        decoded_instr);
    const field_bytes interpreter_copy = bytes_of(decoded_instr);
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                        (uint32_t{data[at + 2]} << 8) | data[at + 3];
        split_instruction(word, disasm_instr);
        const char* boot_text = disassemble_instruction();
        // Low addresses for high words and high for low ones, so targets wrap at both ends.
        uint32_t address = ~word & ~3u;
        const char* console_text = disassemble_console(word, address);
        if (!same_bytes(interpreter_copy, bytes_of(decoded_instr)))
            fail("disassembly changed the interpreter's fields", word, "");
        check_texts(word, boot_text, console_text, gpr_name(word), cop0_name(word));
    }
    return 0;
}
