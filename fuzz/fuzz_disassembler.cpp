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

// A word's four texts, each with the length its writer gives: the boot model's, the console's and
// the two register names.
constexpr const char* text_whats[4] = {"disassembly", "console disassembly", "gpr_name", "cop0_name"};

// Whether any of eight characters is outside ' ' to '~': a byte below 0x20 borrows into its top
// bit when 0x20 is taken from it, one above 0x7E carries into it when 1 is added, and one of 0x80
// or more has it already. A borrow or carry from one byte into the next can set a bit only where a
// byte misfits.
[[gnu::always_inline]] inline __attribute__((no_sanitize("address", "undefined"))) bool
misfit_in_eight(uint64_t eight) {
    constexpr uint64_t ones = 0x0101010101010101u;
    uint64_t below = (eight - ones * 0x20) & ~eight;
    uint64_t above = (eight + ones) | eight;
    return ((below | above) & ones * 0x80) != 0;
}

// The lesser of at and end as arithmetic, which the compiler keeps free of branches: as a choice
// between the two it made each a branch, mispredicted wherever texts of a few lengths mix.
[[gnu::always_inline]] inline __attribute__((no_sanitize("address", "undefined"))) size_t
clamped(size_t at, size_t end) {
    size_t past = at - end;
    return end + (past & static_cast<size_t>(static_cast<int64_t>(past) >> 63));
}

template <typename piece>
[[gnu::always_inline]] inline __attribute__((no_sanitize("address", "undefined"))) uint64_t
read_piece(const char* at) {
    piece bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// Whether any of the length characters of a text misfits, read without AddressSanitizer's check
// of every byte, in whole pieces the way a short memcpy reads: the first and the last eight (or
// four, or two) overlapping where the text is shorter than twice that, so that no read passes the
// text and each size of text takes one path with no loop. A loop to the terminator, its end
// mispredicted for nearly every word, was a sixth of the fuzzer's run.
template <size_t limit>
[[gnu::always_inline]] inline __attribute__((no_sanitize("address", "undefined"))) bool
misfit_in(const sized_text& sized) {
    const char* text = sized.text;
    size_t length = sized.length;
    constexpr uint64_t blanks = 0x2020202020202020u; // fill for the bytes no read took
    if (length >= 8) {
        bool misfits = false;
        for (size_t at = 0; at < limit; at += 8)
            misfits |= misfit_in_eight(read_piece<uint64_t>(text + clamped(at, length - 8)));
        return misfits;
    }
    if (length >= 4)
        return misfit_in_eight(read_piece<uint32_t>(text) | read_piece<uint32_t>(text + length - 4) << 32);
    if (length >= 2)
        return misfit_in_eight(read_piece<uint16_t>(text) | read_piece<uint16_t>(text + length - 2) << 16 |
                               (blanks << 32));
    return length == 1 && misfit_in_eight(read_piece<uint8_t>(text) | (blanks << 8));
}

// A word's texts, kept where the checks find them by a fixed address: passed as four values, they
// went through the stack at every call, which alone cost a quarter as much as the checks.
enum : unsigned { boot_text, console_text, gpr_text, cop0_text, text_count };
sized_text word_texts[text_count];

// The four in one call, out of line so that its reads stay unchecked, and without coverage
// (coverage_ignorelist.txt): a bit for each text with a character that is not printable. Every
// length is within its limit.
[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) unsigned misfit_texts() {
    return unsigned{misfit_in<longest_disassembly>(word_texts[boot_text])} |
           unsigned{misfit_in<console_text_limit>(word_texts[console_text])} << 1 |
           unsigned{misfit_in<longest_register_name>(word_texts[gpr_text])} << 2 |
           unsigned{misfit_in<longest_register_name>(word_texts[cop0_text])} << 3;
}

// The text within its limit and readable with its terminator, for AddressSanitizer: one byte in
// every eight and the terminator are enough, as its shadow marks memory eight bytes at a time, and
// eight that are readable only in part (where a buffer ends) are always followed by eight that are
// not. The reads go on to the limit, those past the length taking the terminator again, so that
// their number is the same for every text; each byte read must be a character where the length
// says one is and the terminator where it says the text ends.
template <size_t limit> [[gnu::always_inline]] inline bool fits(const sized_text& sized) {
    if (!sized.text || sized.length > limit) return false;
    bool wrong = false;
    for (size_t at = 0; at <= limit; at += 8) {
        size_t read = clamped(at, sized.length);
        wrong |= (sized.text[read] == '\0') != (read == sized.length);
    }
    return !wrong && sized.text[sized.length] == '\0';
}

// Each text within its limit, exactly as long as its writer says, readable to its terminator and
// printable. Out of line, for the four texts of a word in one call, and without coverage of its own
// (coverage_ignorelist.txt).
[[gnu::noinline]] void check_texts(uint32_t word) {
    const sized_text& boot = word_texts[boot_text];
    const sized_text& console = word_texts[console_text];
    if (!fits<longest_disassembly>(boot)) fail(text_whats[boot_text], word, boot.text);
    if (!fits<console_text_limit>(console)) fail(text_whats[console_text], word, console.text);
    if (console.length == 0) fail("empty console disassembly", word, console.text);
    if (!fits<longest_register_name>(word_texts[gpr_text]))
        fail(text_whats[gpr_text], word, word_texts[gpr_text].text);
    if (!fits<longest_register_name>(word_texts[cop0_text]))
        fail(text_whats[cop0_text], word, word_texts[cop0_text].text);
    if (unsigned misfits = misfit_texts()) {
        unsigned first = static_cast<unsigned>(__builtin_ctz(misfits));
        fail(text_whats[first], word, word_texts[first].text);
    }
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
        word_texts[boot_text] = disassemble_instruction_sized();
        // Low addresses for high words and high for low ones, so targets wrap at both ends.
        uint32_t address = ~word & ~3u;
        word_texts[console_text] = disassemble_console_sized(word, address);
        if (!same_bytes(interpreter_copy, bytes_of(decoded_instr)))
            fail("disassembly changed the interpreter's fields", word, "");
        word_texts[gpr_text] = gpr_name_sized(word);
        word_texts[cop0_text] = cop0_name_sized(word);
        check_texts(word);
    }
    return 0;
}
