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

// One pass over the text: each character printable until the terminator, within the limit.
void check_text(const char* what, uint32_t word, const char* text, size_t limit) {
    if (!text) fail(what, word, text);
    for (size_t i = 0; text[i] != '\0'; ++i)
        if (i == limit || text[i] < 0x20 || text[i] > 0x7E) fail(what, word, text);
}

// All 20 bytes, as three loads a side: memcmp would be a library call for every word.
bool same_fields(const instruction_fields& a, const instruction_fields& b) {
    static_assert(sizeof(instruction_fields) == 20);
    uint64_t a0, a1, b0, b1;
    uint32_t a2, b2;
    std::memcpy(&a0, &a, 8);
    std::memcpy(&a1, reinterpret_cast<const char*>(&a) + 8, 8);
    std::memcpy(&a2, reinterpret_cast<const char*>(&a) + 16, 4);
    std::memcpy(&b0, &b, 8);
    std::memcpy(&b1, reinterpret_cast<const char*>(&b) + 8, 8);
    std::memcpy(&b2, reinterpret_cast<const char*>(&b) + 16, 4);
    return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 4 <= size; at += 4) {
        uint32_t word = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                        (uint32_t{data[at + 2]} << 8) | data[at + 3];
        split_instruction(~word, decoded_instr);
        instruction_fields interpreter_copy = decoded_instr;
        split_instruction(word, disasm_instr);
        check_text("disassembly", word, disassemble_instruction(), longest_disassembly);
        // Low addresses for high words and high for low ones, so targets wrap at both ends.
        uint32_t address = ~word & ~3u;
        const char* console_text = disassemble_console(word, address);
        check_text("console disassembly", word, console_text, console_text_limit);
        if (console_text[0] == '\0') fail("empty console disassembly", word, console_text);
        if (!same_fields(interpreter_copy, decoded_instr))
            fail("disassembly changed the interpreter's fields", word, "");
        check_text("gpr_name", word, gpr_name(word), longest_register_name);
        check_text("cop0_name", word, cop0_name(word), longest_register_name);
    }
    return 0;
}
