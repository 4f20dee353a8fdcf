// The frame every instruction shares: r0, the names recorded, the encodings without a case and
// the coprocessor sub-dispatch.
#include <gtest/gtest.h>

#include "instruction_case.h"

namespace {

constexpr unsigned ADDU = 33;
constexpr unsigned ADDIU = 9;

// clang-format off
const instruction_case frame_cases[] = {
    {"all_zero_word_is_NOP", 0x00000000, {}, {}, "NOP"},
    {"NOP_whatever_rs_holds", encode_special(5, 0, 0, 0, 0), {{R(5), 0x1234}}, {}, "NOP"},
    {"SLL_into_r0_is_not_NOP", encode_special(0, 9, 0, 2, 0), {{R(9), 3}}, {{R(0), 12}}, "SLL"},
    {"r0_reads_as_zero_whatever_it_held", encode_special(0, 9, 10, 0, ADDU), {{R(0), 0x55}, {R(9), 1}}, {{R(10), 1}}, "ADDU"},
    {"result_written_to_r0_stays", encode_immediate(ADDIU, 8, 0, 5), {{R(8), 1}}, {{R(0), 6}}, "ADDIU"},
    {"pc_wraps_at_32_bits", 0x00000000, {}, {}, "NOP", step_carried_out, {}, {}, 1, 0xFFFFFFFCu, 0u},

    {"REGIMM_is_unknown", encode_immediate(1, 8, 1, 4), {}, {}, "Unknown", step_not_carried_out},
    {"BLEZ_is_unknown", encode_immediate(6, 8, 0, 4), {}, {}, "Unknown", step_not_carried_out},
    {"BEQL_is_unknown", encode_immediate(20, 0, 0, 4), {}, {}, "Unknown", step_not_carried_out},
    {"SB_is_unknown", encode_immediate(40, 4, 8, 0), {{R(4), 0xA4000100}}, {}, "Unknown", step_not_carried_out},
    {"SD_is_unknown", encode_immediate(63, 4, 8, 0), {{R(4), 0xA4000100}}, {}, "Unknown", step_not_carried_out},
    {"op_56_is_unknown", 0xE0000000, {}, {}, "Unknown", step_not_carried_out},
    {"SPECIAL_funct_1_is_unknown", encode_special(8, 9, 10, 0, 1), {}, {}, "Unknown", step_not_carried_out},
    {"DMULT_is_unknown", encode_special(8, 9, 0, 0, 28), {{R(8), 2}, {R(9), 3}}, {}, "Unknown", step_not_carried_out},
    {"MFC0_is_unknown", encode_register_form(16, 0, 8, 12, 0, 0), {{C0(12), 7}}, {}, "Unknown", step_not_carried_out},
    {"ERET_is_unknown", 0x42000018, {}, {}, "Unknown", step_not_carried_out},

    {"COP1_funct_other_than_5_is_unknown_CP", encode_register_form(17, 16, 0, 2, 4, 0), {}, {}, "Unknown CP", step_not_carried_out},
    {"COP1_MOV_D_is_unknown_CP", encode_register_form(17, 17, 0, 2, 4, 6), {}, {}, "Unknown CP", step_not_carried_out},
    {"COP1_ABS_with_format_21_is_skipped", encode_register_form(17, 21, 0, 2, 4, 5), {{F(2), 0x8000000000000001}}, {}, nullptr},
    {"COP1_ABS_with_format_0_is_skipped", encode_register_form(17, 0, 0, 2, 4, 5), {{F(2), 0x8000000000000001}}, {}, nullptr},
};
// clang-format on

class FrameCase : public ::testing::TestWithParam<instruction_case> {};

TEST_P(FrameCase, RecordsItsNameAndAdvancesPc) {
    expect_instruction_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Dispatch, FrameCase, ::testing::ValuesIn(frame_cases), instruction_case_label{});

} // namespace
