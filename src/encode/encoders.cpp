// Placeholder until the instruction encoders land.
#include "encode/encode.h"

int select_prebyte(uint8_t, uint8_t) { return 1; }
// The comma expression stores 0 in byte before yielding 1, so the caller's byte is set whatever
// the modes.
int prebyte_for(uint8_t, uint8_t, uint8_t& byte) { return byte = 0, 1; }
void emit_ext_operand(uint8_t, uint8_t, uint8_t) {}
void emit_ext_operand_with(uint8_t, uint8_t, uint8_t, uint8_t) {}
// Returns the error without advancing col or emitting a byte.
ErrorCode encode_mv(uint8_t, int&) { return ErrorCode::undefined_instruction; }
ErrorCode encode_alu(uint8_t, uint8_t, int&) { return ErrorCode::undefined_instruction; }
ErrorCode encode_one_operand(uint8_t, uint8_t) { return ErrorCode::undefined_instruction; }
