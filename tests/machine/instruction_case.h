// One row of an instruction table: the word, the registers and memory it starts from, and what
// must differ afterwards. Everything a row does not name must keep its value, so a case that
// writes the wrong register (or a second one) fails too.
#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "machine/instruction_table.h"
#include "machine/instruction_groups.h"
#include "machine/interpreter.h"

constexpr uint32_t encode_special(unsigned rs, unsigned rt, unsigned rd, unsigned sa, unsigned funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
constexpr uint32_t encode_register_form(unsigned op, unsigned rs, unsigned rt, unsigned rd, unsigned sa,
                                        unsigned funct) {
    return (op << 26) | encode_special(rs, rt, rd, sa, funct);
}
constexpr uint32_t encode_immediate(unsigned op, unsigned rs, unsigned rt, uint16_t immediate) {
    return (op << 26) | (rs << 21) | (rt << 16) | immediate;
}
constexpr uint32_t encode_jump(unsigned op, uint32_t target) {
    return (op << 26) | (target & 0x3FFFFFF);
}

enum class reg_kind { gpr, hi, lo, cop0, fpr };
struct reg_ref {
    reg_kind kind;
    unsigned number;
};
constexpr reg_ref R(unsigned number) {
    return {reg_kind::gpr, number};
}
constexpr reg_ref C0(unsigned number) {
    return {reg_kind::cop0, number};
}
constexpr reg_ref F(unsigned number) {
    return {reg_kind::fpr, number};
}
constexpr reg_ref HI{reg_kind::hi, 0};
constexpr reg_ref LO{reg_kind::lo, 0};

struct reg_value {
    reg_ref reg;
    uint64_t value;
};

struct memory_bytes {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

constexpr uint32_t case_pc = 0xA4000100u;

struct instruction_case {
    const char* label; // test name: letters, digits and underscores
    uint32_t word;
    std::vector<reg_value> before;
    std::vector<reg_value> after;
    const char* name = nullptr; // nullptr: the case records none and "Reading" stays
    int result = step_carried_out;
    std::vector<memory_bytes> memory_before = {};
    std::vector<memory_bytes> memory_after = {};
    int run_flag = 1; // after the step
    uint32_t pc = case_pc;
    std::optional<uint32_t> pc_after = {}; // default: pc + 4
    std::optional<uint32_t> delay_slot_pc_after = {};
    int delay_slot_pending_after = 0;
};

inline std::ostream& operator<<(std::ostream& out, const instruction_case& c) {
    return out << c.label;
}

// The register a reference names, in a register file.
uint64_t& register_slot(cpu_registers& state, reg_ref reg);

// Runs the row through execute_instruction on a clean machine and checks every register, pc,
// the delay-slot fields, the recorded name, the result, all of memory and run_flag.
void expect_instruction_case(const instruction_case& c);

// For INSTANTIATE_TEST_SUITE_P: the row's label as the test's name.
struct instruction_case_label {
    template <class Info> std::string operator()(const Info& info) const { return info.param.label; }
};
