// Statement dispatch, prebyte selection and the instruction encoders.
#pragma once

#include <cstdint>

#include "expr/expr.h"
#include "output/output.h"
#include "state.h"

// The operation op (in upper case) classified and run: its class, base
// opcode, single opcode or directive action, then its encoder; an op that
// is no keyword is an undefined instruction.
void dispatch_statement(const char* op);
// dispatch_statement for an operation whose KeywordId (or -1) is known.
void dispatch_keyword(int id);
uint8_t statement_class(const char* op);
// statement_class for a KeywordId, or -1 for no keyword (class 255).
uint8_t keyword_class(int id);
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

// ---------------------------------------------------------------- shared by the encoders

// The bytes of one statement, gathered in full before the first of them is
// emitted, so that a statement that fails emits nothing. The longest
// instruction takes six bytes.
struct StatementBytes {
    uint8_t bytes[8];
    int count;
};
// The small steps of gathering and emitting are defined here, so that the
// encoders take them in line.
inline void put_byte(StatementBytes& out, int b)
{
    if (out.count < static_cast<int>(sizeof out.bytes))
        out.bytes[out.count++] = static_cast<uint8_t>(b);
}
// b0; then b1 when n > 1; then b2 when n > 3 (the width codes of emit_bytes).
inline void put_bytes(StatementBytes& out, uint8_t n, uint8_t b0, uint8_t b1, uint8_t b2)
{
    put_byte(out, b0);
    if (n > 1)
        put_byte(out, b1);
    if (n > 3)
        put_byte(out, b2);
}
// The bytes that emit_ext_operand and emit_ext_operand_with emit.
void put_ext_operand(StatementBytes& out, uint8_t mode, uint8_t a, uint8_t d);
void put_ext_operand_with(StatementBytes& out, uint8_t mode, uint8_t a, uint8_t b, uint8_t d);
// Emits the gathered bytes in order.
inline void emit_statement(const StatementBytes& s)
{
    for (int i = 0; i < s.count; ++i)
        emit_byte(s.bytes[i]);
}

// The shapes that the forms tables name. An operand has every shape it
// fits: register X is a register, one of A..S, of A..U and of A..Y.
namespace shape {
constexpr uint32_t value = 1 << 0;
constexpr uint32_t reg = 1 << 1;         // any register name
constexpr uint32_t only_a = 1 << 2;       // A
constexpr uint32_t only_b = 1 << 3;       // B
constexpr uint32_t only_f = 1 << 4;       // F
constexpr uint32_t only_imr = 1 << 5;     // IMR
constexpr uint32_t a_to_s = 1 << 6;     // A, IL, BA, I, X, Y, U, S (codes 0 to 7)
constexpr uint32_t a_to_u = 1 << 7;     // codes 0 to 6
constexpr uint32_t a_to_y = 1 << 8;     // codes 0 to 5
constexpr uint32_t a_il = 1 << 9;    // A, IL: the 8-bit registers
constexpr uint32_t ba_i = 1 << 10;   // BA, I: the 16-bit registers
constexpr uint32_t x_to_s = 1 << 11;    // X, Y, U, S: the 20-bit registers
constexpr uint32_t iram = 1 << 12;       // (n), any internal mode
constexpr uint32_t address = 1 << 13;    // [lmn]
constexpr uint32_t ptr = 1 << 14;        // [p]
constexpr uint32_t ptr_disp = 1 << 15;   // [p+d], [p-d]
constexpr uint32_t ptr_step = 1 << 16;   // [p++], [--p]
constexpr uint32_t cell = 1 << 17;       // [(k)], [(k)+d], [(k)-d]
constexpr uint32_t any_ptr = ptr | ptr_disp | ptr_step;

// The shapes of a register, by RegisterCode: every register is a
// register, and most fall in one or more of the ranges.
constexpr uint32_t of_register(uint8_t code)
{
    uint32_t s = reg;
    if (code == reg_a)
        s |= only_a;
    if (code == reg_b)
        s |= only_b;
    if (code == reg_f)
        s |= only_f;
    if (code == reg_imr)
        s |= only_imr;
    if (code <= reg_s)
        s |= a_to_s;
    if (code <= reg_u)
        s |= a_to_u;
    if (code <= reg_y)
        s |= a_to_y;
    if (code <= reg_il)
        s |= a_il;
    else if (code <= reg_i)
        s |= ba_i;
    else if (code <= reg_s)
        s |= x_to_s;
    return s;
}
inline constexpr uint32_t registers[] = {
    of_register(reg_a), of_register(reg_il), of_register(reg_ba), of_register(reg_i),
    of_register(reg_x), of_register(reg_y),  of_register(reg_u),  of_register(reg_s),
    of_register(reg_b), of_register(reg_f),  of_register(reg_imr),
};
static_assert(sizeof registers / sizeof registers[0] == reg_imr + 1);

// The shapes of an external operand, by ExternalMode; any mode past the
// last counts as a pointer cell.
inline constexpr uint32_t externals[] = {
    /* 0 [lmn]   */ address,
    /* 1 [p]     */ ptr,
    /* 2 [p+d]   */ ptr_disp,
    /* 3 [p-d]   */ ptr_disp,
    /* 4 [p++]   */ ptr_step,
    /* 5 [--p]   */ ptr_step,
    /* 6 [(n)]   */ cell,
    /* 7 [(n)+d] */ cell,
    /* 8 [(n)-d] */ cell,
};
static_assert(sizeof externals / sizeof externals[0] == em_cell_minus_d + 1);
}  // namespace shape

// The shapes of an operand; none (0) for an unknown kind.
inline uint32_t operand_shape(const OperandInfo& op)
{
    switch (op.kind) {
    case kind_value:
        return shape::value;
    case kind_register:
        return op.sub <= reg_imr ? shape::registers[op.sub] : shape::reg;
    case kind_internal:
        return shape::iram;
    case kind_external:
        return op.sub <= em_cell_minus_d ? shape::externals[op.sub] : shape::cell;
    default:
        return 0;
    }
}

// The InternalMode that an operand brings to prebyte selection: its own
// for (n), that of its pointer cell for [(k)...].
inline uint8_t internal_mode(const OperandInfo& op)
{
    // For [(k)...] the classifier keeps the cell's mode in b0.
    return op.kind == kind_internal ? op.sub : op.b0;
}

// Which operands' internal modes a form hands to select_prebyte:
// (first, 0), (second, 0) or (first, second).
enum class PrebyteArgs : uint8_t { none, first, second, both };
// prebyte_for with the modes that args names; 1 when they have no prebyte.
int prebyte_of(PrebyteArgs args, const OperandInfo& first, const OperandInfo& second, uint8_t& byte);

// Reads and classifies the two operands of a two-operand instruction from
// line at col: the first must end at a comma, the second must not.
[[nodiscard]] ErrorCode read_operand_pair(int& col, OperandInfo& first, OperandInfo& second);
