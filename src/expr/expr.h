// The expression evaluator and the operand classifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "state.h"

// Bits 0-7, 8-15, 16-23 of a non-negative value, taken directly; for a
// negative value the middle and high bytes come from the truncated
// quotient.
constexpr uint8_t low_byte(int32_t v)
{
    return v >= 0 ? static_cast<uint8_t>(v) : static_cast<uint8_t>(v % 256);
}
constexpr uint8_t mid_byte(int32_t v)
{
    return v >= 0 ? static_cast<uint8_t>(v >> 8) : static_cast<uint8_t>((v / 256) % 256);
}
constexpr uint8_t high_byte(int32_t v)
{
    return v >= 0 ? static_cast<uint8_t>(v >> 16) : static_cast<uint8_t>((v / 65536) % 256);
}

// Evaluates the length characters of text, an operand text that holds no
// NUL, with blanks and TABs around it allowed. The character after the
// text must be writable: it is used during the parse and put back, so the
// text is left as it was. On none, value holds the result; on
// missing_operand (an empty text) value is not written. Sets
// expr_undefined and expr_self_ref.
[[nodiscard]] ErrorCode evaluate(char* text, size_t length, int32_t& value);

// ---------------------------------------------------------------- operands

enum OperandKind : uint8_t { kind_value = 0,
                             kind_register = 1,
                             kind_internal = 2,
                             kind_external = 3 };

enum RegisterCode : uint8_t {
    // clang-format off
    reg_a = 0, reg_il = 1, reg_ba = 2, reg_i = 3, reg_x = 4, reg_y = 5, reg_u = 6, reg_s = 7,
    reg_b = 8, reg_f = 9, reg_imr = 10, reg_none = 0xFF
    // clang-format on
};

// The register names of the operands: those of the registers in
// RegisterCode order (register_code reads them, the disassembler writes
// them), then the internal-RAM pointers BP, PX and PY of the operands in
// parentheses. mirkdis gives none of them to a label, and the editor files
// colour them all as registers.
inline constexpr const char* register_names[] = {"A", "IL", "BA", "I", "X", "Y", "U", "S", "B", "F", "IMR", "BP", "PX", "PY"};
// The names above that have a RegisterCode: the first ones.
constexpr int register_code_count = reg_imr + 1;
static_assert(std::size(register_names) == register_code_count + 3, "a name for every RegisterCode, then BP, PX and PY");

enum InternalMode : uint8_t {
    im_bp_n = 0,
    im_px_n = 1,
    im_py_n = 2,
    im_bp_px = 3,
    im_bp_py = 4,
    im_n = 5,
    im_hash_n = 6
};

enum ExternalMode : uint8_t {
    // clang-format off
    em_abs = 0, em_p = 1, em_p_plus_d = 2, em_p_minus_d = 3, em_p_inc = 4, em_p_dec = 5,
    em_cell = 6, em_cell_plus_d = 7, em_cell_minus_d = 8
    // clang-format on
};

struct OperandInfo {
    uint8_t kind;
    uint8_t sub;
    uint8_t b0, b1, b2;
    int32_t value;  // of a value or an absolute address, whole, for the check of its place
};

// Whether name is the name of a register (A, BA, X, ...).
bool is_register_name(const char* name);

// Classifies the operand text of length characters, without blanks at
// either end and ended by a NUL (as next_field_upper_trimmed gives it),
// into info. The text is worked on in place and may be left changed.
[[nodiscard]] ErrorCode classify_operand(char* text, size_t length, OperandInfo& info);
