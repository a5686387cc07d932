// Statement dispatch, prebyte selection and the instruction encoders.
#pragma once

#include <cstdint>

#include "state.h"

void dispatch_statement(const char* op);
uint8_t statement_class(const char* op);
void run_class(uint8_t cls);
uint8_t emit_single(uint8_t b);
void no_operand_check();

// Emits the prebyte for the internal-RAM modes of an instruction when one
// is needed; 1 when no prebyte expresses them (nothing emitted), else 0.
int select_prebyte(uint8_t first, uint8_t second);
// Whether select_prebyte would accept the modes, and the byte it would
// emit (0 for none); lets an encoder decide a statement before emitting.
int prebyte_for(uint8_t first, uint8_t second, uint8_t& byte);
void emit_ext_operand(uint8_t mode, uint8_t a, uint8_t d);
void emit_ext_operand_with(uint8_t mode, uint8_t a, uint8_t b, uint8_t d);

[[nodiscard]] ErrorCode encode_mv(uint8_t cls, int& col);
[[nodiscard]] ErrorCode encode_alu(uint8_t group, uint8_t base, int& col);
[[nodiscard]] ErrorCode encode_one_operand(uint8_t group, uint8_t argument);
