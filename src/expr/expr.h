// The expression evaluator and the operand classifier.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state.h"

// The 20-bit rule: a negative value gets 100000h added once.
constexpr int32_t wrap20(int32_t v) { return v < 0 ? static_cast<int32_t>(static_cast<uint32_t>(v) + 0x100000u) : v; }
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

// Evaluates an operand text; on none, value holds the result. Sets
// expr_undefined and expr_self_ref.
[[nodiscard]] ErrorCode evaluate(const char* text, int32_t& value);
// As evaluate, for the length characters of text, which hold no NUL and
// are ended by one, in a buffer of at least line_buffer_size characters;
// the parse may use the character after the text and puts it back.
[[nodiscard]] ErrorCode evaluate_field(char* text, size_t length, int32_t& value);
// As evaluate_field, for a part of such a field: the length characters at
// text, which need not be ended by a NUL. The character after them is
// used during the parse and put back.
[[nodiscard]] ErrorCode evaluate_span(char* text, size_t length, int32_t& value);

// ---------------------------------------------------------------- operands

enum OperandKind : uint8_t { kind_value = 0, kind_register = 1, kind_internal = 2, kind_external = 3 };

enum RegisterCode : uint8_t {
    reg_a = 0, reg_il = 1, reg_ba = 2, reg_i = 3, reg_x = 4, reg_y = 5, reg_u = 6, reg_s = 7,
    reg_b = 8, reg_f = 9, reg_imr = 10, reg_none = 0xFF
};

enum InternalMode : uint8_t {
    im_bp_n = 0, im_px_n = 1, im_py_n = 2, im_bp_px = 3, im_bp_py = 4, im_n = 5, im_hash_n = 6
};

enum ExternalMode : uint8_t {
    em_abs = 0, em_p = 1, em_p_plus_d = 2, em_p_minus_d = 3, em_p_inc = 4, em_p_dec = 5,
    em_cell = 6, em_cell_plus_d = 7, em_cell_minus_d = 8
};

struct OperandInfo {
    uint8_t kind;
    uint8_t sub;
    uint8_t b0, b1, b2;
};

[[nodiscard]] ErrorCode classify_operand(const char* text, OperandInfo& info);
// classify_operand of a text already without blanks at either end, of
// length characters ended by a NUL, in a buffer of at least
// line_buffer_size characters; the text is worked on in place and left
// changed.
[[nodiscard]] ErrorCode classify_operand_field(char* text, size_t length, OperandInfo& info);
// Trims text in place and returns its RegisterCode, or reg_none.
uint8_t register_code(char* text);
[[nodiscard]] ErrorCode parse_internal(const char* text, uint8_t& mode, uint8_t& byte);
// 1-based position of the first '+' or '-' in text, or 0; mode 2 for '+',
// 3 for '-' (unchanged when there is none).
int find_sign(const char* text, uint8_t& mode, int& pos);
