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

// One pass over the text: each character printable until the terminator, within the limit. Out of
// line, so that it stays without coverage of its own (coverage_ignorelist.txt).
[[gnu::noinline]] void check_text(const char* what, uint32_t word, const char* text, size_t limit) {
    if (!text) fail(what, word, text);
    for (size_t i = 0; text[i] != '\0'; ++i)
        if (i == limit || text[i] < 0x20 || text[i] > 0x7E) fail(what, word, text);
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
