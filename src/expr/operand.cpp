// Placeholder until the operand classifier lands.
#include "expr/expr.h"

ErrorCode classify_operand(const char*, OperandInfo&) { return ErrorCode::undefined_instruction; }
uint8_t register_code(char*) { return reg_none; }
ErrorCode parse_internal(const char*, uint8_t&, uint8_t&) { return ErrorCode::bad_internal_ram; }
int find_sign(const char*, uint8_t&, int& pos) { return pos = 0; }
