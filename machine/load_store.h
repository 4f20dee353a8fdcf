// Loads and stores: every byte goes through the memory map in ascending order and is combined
// big-endian (at once where the map lets a span of bytes be, see phys_read_big_endian). The register is
// written only after all its bytes are read, so a base register that is also the destination is used with its
// old value throughout.
#pragma once
#include "machine/instruction_groups.h"
#include "machine/memory_map.h"

namespace load_store_detail {

// Base register plus the sign-extended offset: the one address rule of every load and store.
inline uint64_t effective_address(uint64_t base, uint16_t immediate) {
    return base + sign_extend_16(immediate);
}

// The cases run after the interpreter has zeroed r0, so the register is read as it stands.
template <class Word> inline uint64_t effective_address(const Word& word) {
    return effective_address(cpu_state.gpr[word_rs(word)], word_immediate(word));
}

template <class Word, class Flow> inline int load(const Word& word, uint64_t value, Flow& flow) {
    cpu_state.gpr[word_rt(word)] = value;
    return next_instruction(flow);
}
inline int load(uint32_t word, uint64_t value) {
    return load(word, value, cpu_state);
}

} // namespace load_store_detail

inline int op_lb(uint32_t word) {
    return load_store_detail::load(word,
                                   sign_extend_8(phys_read_byte(load_store_detail::effective_address(word))));
}
inline int op_lbu(uint32_t word) {
    return load_store_detail::load(word, phys_read_byte(load_store_detail::effective_address(word)));
}
template <class Word, class Flow> inline int op_lw(const Word& word, Flow& flow) {
    return load_store_detail::load(word,
                                   sign_extend_32(static_cast<uint32_t>(
                                       phys_read_big_endian(load_store_detail::effective_address(word), 4))),
                                   flow);
}
inline int op_lw(uint32_t word) {
    return op_lw(word, cpu_state);
}
inline int op_ld(uint32_t word) {
    return load_store_detail::load(word, phys_read_big_endian(load_store_detail::effective_address(word), 8));
}

// Only the low half is stored; a refused byte does not stop the others.
template <class Word, class Flow> inline int op_sw(const Word& word, Flow& flow) {
    phys_write_big_endian(load_store_detail::effective_address(word), low_half(cpu_state.gpr[word_rt(word)]),
                          4);
    return next_instruction(flow);
}
inline int op_sw(uint32_t word) {
    return op_sw(word, cpu_state);
}
