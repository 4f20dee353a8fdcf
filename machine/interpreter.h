// The interpreter: one instruction per call on cpu_state and memory.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/cpu_state.h"
#include "machine/decode.h"
#include "machine/instruction_table.h"

constexpr int step_carried_out = 0;
constexpr int step_breakpoint = 1;
constexpr int step_not_carried_out = -1;

using instruction_case_fn = int (*)(uint32_t word);

// The name a pass records for a word whose cell has none (and records while it fetches).
// One object for every file, so that a name noted anywhere is the same pointer.
inline constexpr char reading_name[mnemonic_buffer_size] = "Reading";

// One cell of a dispatch table. 32 bytes: the index becomes a shift, and no cell straddles a
// cache line.
struct alignas(32) dispatch_cell {
    char name[mnemonic_buffer_size]; // recorded before the case runs; empty: the case records none
    instruction_case_fn perform;
    // What a pass records for the word: name, or "Reading" where it has none. Every form of the
    // pass records this pointer, so the state a pass leaves is the same byte for byte whichever
    // form ran it; a whole pass records it without a test (a load where the test would be a
    // comparison and a branch).
    const char* pass_name = name[0] != '\0' ? name : reading_name;
};

// Indexed by op and by the funct of op 0; the rows are in interpreter.cpp.
extern const dispatch_cell primary_table[64];
extern const dispatch_cell special_table[64];

// The cell a word reaches through the tables, and the cell of NOP or of an unknown COP1 word
// where no table has one. The name of a pass's word is its cell's, or "Reading" where the cell
// has none: no case records a name of its own.
const dispatch_cell* find_dispatch_cell(uint32_t word);

// Whether the boot model would carry the word out (asked before it runs).
bool boot_word_carried_out(uint32_t word);

// Every name in the tables is padded to the buffer's size, as the recorded name wants it.
inline int run_case(const dispatch_cell& entry, uint32_t word) {
    if (entry.name[0] != '\0') mnemonic_buffer.note(entry.pass_name);
    return entry.perform(word);
}

// A word as the interpreter runs it: its fields and the one cell its dispatch ends at, through
// SPECIAL, COP0 and COP1 alike.
struct decoded_word {
    instruction_fields fields;
    uint8_t inline_case; // its number in inline_cases (instruction_groups.h), 0 for none
    const dispatch_cell* cell;
};
static_assert(sizeof(decoded_word) == 32);

// What a word decodes to depends on the word alone, so a slot holds the decoding of the word it
// names and serves any fetch of that word: a word stored over code, written by gdb or copied in
// at power-on simply differs from the slot's and is decoded again, and no write needs to tell the
// cache anything. The slot is chosen by the fetch address, not by the word: the case to call is
// then known from the address alone, long before the word itself is read, and the word only
// confirms it. It is not part of the machine's state: a reset or a snapshot has nothing to do
// with it.
constexpr unsigned decode_cache_bits = 12;
// Every slot starts out holding the word 0 and its decoding.
extern std::array<decoded_word, 1u << decode_cache_bits> decode_cache;

// The slot for a fetch address: the words of 16 KB of code, each in a slot of its own.
constexpr uint32_t decode_cache_slot(uint32_t address) {
    return (address >> 2) & ((1u << decode_cache_bits) - 1);
}

// The same slot's byte offset in the cache, straight from the address (its word number times
// the slot's 32 bytes, masked once), where the compiler would shift the number down and up again.
constexpr uint32_t decode_cache_offset(uint32_t address) {
    return (address << 3) & (((1u << decode_cache_bits) - 1) * sizeof(decoded_word));
}
constexpr bool offsets_are_slots() {
    for (uint32_t address : {0u, 3u, 4u, 0x3FFCu, 0x4000u, 0xA4001FFEu, 0xFFFFFFFFu})
        if (decode_cache_offset(address) != decode_cache_slot(address) * sizeof(decoded_word)) return false;
    return true;
}
static_assert(offsets_are_slots());

// Every field but the word, which the copy already holds: the 16 bytes after it, as two 8-byte
// moves (a copy of 16 becomes a library call under AddressSanitizer; one of 8 stays a move).
static_assert(offsetof(instruction_fields, target) == 4 && sizeof(instruction_fields) == 20);
inline void copy_fields_after_word(const instruction_fields& from, instruction_fields& to) {
    std::memcpy(reinterpret_cast<char*>(&to) + 4, reinterpret_cast<const char*>(&from) + 4, 8);
    std::memcpy(reinterpret_cast<char*>(&to) + 12, reinterpret_cast<const char*>(&from) + 12, 8);
}

// Decodes word into its slot; the split and the walk through the tables.
void decode_into(uint32_t word, decoded_word& slot);

inline const decoded_word& decode_word(uint32_t address, uint32_t word) {
    decoded_word& slot = *reinterpret_cast<decoded_word*>(reinterpret_cast<char*>(decode_cache.data()) +
                                                          decode_cache_offset(address));
    if (slot.fields.word != word) [[unlikely]]
        decode_into(word, slot);
    return slot;
}
