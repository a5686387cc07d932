// The steps of the evaluator and the operand classifier, private to
// src/expr.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/expr.h"

// The 20-bit rule: a negative value gets 100000h added once.
constexpr int32_t wrap20(int32_t v) { return v < 0 ? static_cast<int32_t>(static_cast<uint32_t>(v) + 0x100000u) : v; }

// The RegisterCode of the length characters of text, exactly as written
// (no blanks around them), or reg_none.
uint8_t register_code(const char* text, size_t length);
// The InternalMode and address byte of a whole internal-RAM operand in
// parentheses, the length characters at text, blanks around it and
// inside the parentheses allowed; worked on in place, the expression
// evaluated where it stands. byte is 0 until an expression has been
// evaluated; an expression that cannot be evaluated gives
// bad_internal_ram, whatever the evaluator's code was.
[[nodiscard]] ErrorCode parse_internal(char* text, size_t length, uint8_t& mode, uint8_t& byte);
// 1-based position of the first '+' or '-' in text, or 0; mode 2 for '+',
// 3 for '-' (unchanged when there is none).
int find_sign(const char* text, uint8_t& mode, int& pos);
