// What the instruction encoders share, private to src/encode: the
// dispatch steps, the groups, the statement buffer, the operand shapes,
// prebyte selection and the address bytes of external operands.
#pragma once

#include <cstdint>

#include "expr/expr.h"
#include "output/output.h"
#include "report/report.h"
#include "state.h"

// What statement_class makes of a keyword, and what run_class then does:
// the encoder and its group, the data list, the check that nothing
// follows the operation, or nothing more. The numbers are those of the
// documented dispatch table.
enum class InstructionClass : uint8_t {
    // clang-format off
    mv = 0, mvw = 1, mvp = 2, mvl = 3, mvld = 7,
    ex = 8, exw = 9, exp = 10, exl = 11,
    add_sub = 16,         // ADD, SUB, ADC, SBC
    logic = 17,           // AND, OR, XOR
    compare = 20,         // CMP, TEST
    multi_byte = 22,      // ADCL, SBCL, DADL, DSBL
    pmdf = 30, cmpw = 31, cmpp = 32,
    swap = 41,
    inc_dec = 42,
    rotate_shift = 43,    // ROR, ROL, SHR, SHL
    digit_shift = 44,     // DSRL, DSLL
    jp = 45, jpf = 46, jpz = 47, jpnz = 48, jpc = 49, jpnc = 50, call = 51, callf = 52,
    pushs = 53, pushu = 54, pops = 55, popu = 56,
    jr = 59,
    action_only = 60,     // a directive whose action reads its own operands
    jrz = 61, jrnz = 63, jrc = 65, jrnc = 67,
    data_list = 68,       // DB, DM, PRE, DW, DP
    no_operand = 69,      // instructions without operands and directives without operands
    add_sub_byte = 70,    // ADDB, SUBB
    add_sub_word = 71,    // ADDW, SUBW
    add_sub_wide = 72,    // ADDP, SUBP
    // clang-format on
    not_a_keyword = 255,
};

// The operand forms that the two-operand encoder accepts for a mnemonic.
enum class AluGroup : uint8_t {
    add_sub = 1,        // ADD, SUB, ADC, SBC
    logic = 2,          // AND, OR, XOR
    compare = 3,        // CMP, TEST
    multi_byte = 4,     // ADCL, SBCL, DADL, DSBL
    exchange_wide = 5,  // EXW, EXP, EXL
    exchange = 6,       // EX
    pmdf = 7,
    cmpw = 8,
    cmpp = 9,
    add_sub_byte = 10,  // ADDB, SUBB
    add_sub_word = 11,  // ADDW, SUBW
    add_sub_wide = 12,  // ADDP, SUBP
};

// The operand forms that the single-operand encoder accepts for a mnemonic.
enum class OneOperandGroup : uint8_t {
    swap = 1,
    inc_dec = 2,
    // clang-format off
    rotate_shift = 3,     // ROR, ROL, SHR, SHL
    digit_shift = 4,      // DSRL, DSLL
    jp = 5, jpf = 6, jpz = 7, jpnz = 8, jpc = 9, jpnc = 10, call = 11, callf = 12,
    pushs = 13, pushu = 14, pops = 15, popu = 16,
    jr_condition = 17,    // JRZ, JRNZ, JRC, JRNC
    // clang-format on
    jr = 18,
};

// The InstructionClass of the keyword id (a KeywordId, or -1 for an
// operation that is no keyword). On the way it sets base_opcode, emits
// the opcode of an instruction without operands and runs a directive's
// action.
InstructionClass statement_class(int id);
// Runs the encoder or handler of cls; its ErrorCode becomes line_err.
void run_class(InstructionClass cls);
// Emits the opcode b of an instruction without operands.
InstructionClass emit_single(uint8_t b);
// Sets line_err to bad_separator when anything but a comment follows.
void no_operand_check();

[[nodiscard]] ErrorCode encode_mv(InstructionClass cls, int& col);
[[nodiscard]] ErrorCode encode_alu(AluGroup group, uint8_t base, int& col);
[[nodiscard]] ErrorCode encode_one_operand(OneOperandGroup group, uint8_t argument);

struct StatementBytes;

// Which encoder runs a class, with its group and second argument; the
// argument is base_opcode where it says from_base_opcode. The twelve
// instructions without operands and the directives have no encoder.
enum class Encoder : uint8_t { none,
                               mv,
                               alu,
                               one_operand };
constexpr int16_t from_base_opcode = -1;
struct EncoderRoute {
    Encoder encoder;
    uint8_t group;
    int16_t argument;
};
constexpr EncoderRoute route_of(InstructionClass cls)
{
    using C = InstructionClass;
    using A = AluGroup;
    using O = OneOperandGroup;
    auto alu = [](A g, int16_t argument) { return EncoderRoute{Encoder::alu, static_cast<uint8_t>(g), argument}; };
    auto one = [](O g, int16_t argument) { return EncoderRoute{Encoder::one_operand, static_cast<uint8_t>(g), argument}; };
    switch (cls) {
    case C::mv:
    case C::mvw:
    case C::mvp:
    case C::mvl:
    case C::mvld: return {Encoder::mv, 0, 0};
    case C::ex: return alu(A::exchange, 0xC0);
    case C::exw: return alu(A::exchange_wide, 0xC1);
    case C::exp: return alu(A::exchange_wide, 0xC2);
    case C::exl: return alu(A::exchange_wide, 0xC3);
    case C::add_sub: return alu(A::add_sub, from_base_opcode);
    case C::logic: return alu(A::logic, from_base_opcode);
    case C::compare: return alu(A::compare, from_base_opcode);
    case C::multi_byte: return alu(A::multi_byte, from_base_opcode);
    case C::pmdf: return alu(A::pmdf, 0);
    case C::cmpw: return alu(A::cmpw, 0);
    case C::cmpp: return alu(A::cmpp, 0);
    case C::add_sub_byte: return alu(A::add_sub_byte, from_base_opcode);
    case C::add_sub_word: return alu(A::add_sub_word, from_base_opcode);
    case C::add_sub_wide: return alu(A::add_sub_wide, from_base_opcode);
    case C::swap: return one(O::swap, from_base_opcode);
    case C::inc_dec: return one(O::inc_dec, from_base_opcode);
    case C::rotate_shift: return one(O::rotate_shift, from_base_opcode);
    case C::digit_shift: return one(O::digit_shift, from_base_opcode);
    case C::jp: return one(O::jp, from_base_opcode);
    case C::jpf: return one(O::jpf, from_base_opcode);
    case C::jpz: return one(O::jpz, from_base_opcode);
    case C::jpnz: return one(O::jpnz, from_base_opcode);
    case C::jpc: return one(O::jpc, from_base_opcode);
    case C::jpnc: return one(O::jpnc, from_base_opcode);
    case C::call: return one(O::call, from_base_opcode);
    case C::callf: return one(O::callf, from_base_opcode);
    case C::pushs: return one(O::pushs, from_base_opcode);
    case C::pushu: return one(O::pushu, from_base_opcode);
    case C::pops: return one(O::pops, from_base_opcode);
    case C::popu: return one(O::popu, from_base_opcode);
    case C::jr: return one(O::jr, 0);
    // The conditional branches share their forms; the argument is the
    // offset of the condition's opcode from that of JRZ.
    case C::jrz: return one(O::jr_condition, 0);
    case C::jrnz: return one(O::jr_condition, 2);
    case C::jrc: return one(O::jr_condition, 4);
    case C::jrnc: return one(O::jr_condition, 6);
    default: return {Encoder::none, 0, 0};
    }
}

// What the dispatch table holds for a keyword: its class, the value it
// sets base_opcode to (no_base for none) and the opcode of an
// instruction without operands (no_single for none).
constexpr int16_t no_base = -1;
constexpr int16_t no_single = -1;
struct KeywordCode {
    InstructionClass cls;
    int16_t base;
    int16_t single;
};
// keyword_code(id), in encode/keyword_codes.h, gives the row of a keyword.

// What an encoding depends on beyond its operands: automatic prebytes on
// or off, for the relative branches whether this is the code pass, the
// address of the instruction, and whether the extra warnings are looked
// for (-X in the code pass).
struct EncodeContext {
    bool auto_prebyte;
    bool code_pass;
    int32_t at;
    bool extra_warnings;
};
// The context of the statement now being assembled.
inline EncodeContext current_context()
{
    bool code_pass = pass == Pass::code;
    return {auto_prebyte == 1, code_pass, loc, warn_extra != 0 && code_pass};
}

// The encoders without their operand reading: the bytes of an instruction
// of class cls (MV family), of group and base (two-operand) or of group
// and argument (single operand) with the operands already classified, or
// the ErrorCode that the line gets. Nothing is emitted.
[[nodiscard]] ErrorCode mv_bytes(InstructionClass cls, const OperandInfo& dst, const OperandInfo& src, const EncodeContext& context, StatementBytes& out);
[[nodiscard]] ErrorCode alu_bytes(AluGroup group, uint8_t base, const OperandInfo& first, const OperandInfo& second, const EncodeContext& context, StatementBytes& out);
[[nodiscard]] ErrorCode one_operand_bytes(OneOperandGroup group, uint8_t argument, const OperandInfo& op, const EncodeContext& context, StatementBytes& out);

// ---------------------------------------------------------------- shared by the encoders

// The bytes of one statement, gathered in full before the first of them is
// emitted, so that a statement that fails emits nothing. The longest
// instruction takes six bytes.
struct StatementBytes {
    uint8_t bytes[8];
    int count;
    // The first extra warning that the statement gives, none for none.
    ErrorCode warning;
    // Whether the instruction's bytes begin with a prebyte of its own.
    bool own_prebyte;
};
// Keeps code as the statement's extra warning unless it has one already.
inline void note_warning(StatementBytes& out, ErrorCode code)
{
    if (out.warning == ErrorCode::none)
        out.warning = code;
}
// Appends b to the statement; a byte past the buffer is dropped.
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
// The bits of the place that put_bytes gives a value for width code n: a
// byte, a word, or a 20-bit address or register value.
constexpr int place_bits(uint8_t n) { return n > 3 ? 20 : n > 1 ? 16
                                                                : 8; }
// Notes a value or absolute address operand that its place of bits bits
// cuts; other operands carry no value of their own here. Called where
// the context asks for the extra warnings.
inline void check_place(StatementBytes& out, const OperandInfo& op, int bits)
{
    if ((op.kind == kind_value || (op.kind == kind_external && op.sub == em_abs)) && value_is_cut(op.value, bits)) {
        if (out.warning == ErrorCode::none)
            blame_value(op.value, bits);
        note_warning(out, ErrorCode::value_cut);
    }
}
// The end of an encoder's statement: notes its extra warning for the
// line, whether or not it succeeded, and emits the gathered bytes in
// order when it did; returns e.
inline ErrorCode finish_statement(ErrorCode e, const StatementBytes& s)
{
    if (s.warning != ErrorCode::none)
        note_extra_warning(s.warning);
    // A PRE line's prebyte right before the instruction's own.
    if (s.own_prebyte && static_cast<uint32_t>(loc) == prebyte_end)
        note_extra_warning(ErrorCode::prebyte_twice);
    if (e != ErrorCode::none)
        return e;
    emit_byte_run(s.bytes, s.count);
    return ErrorCode::none;
}

// Adds to out the address bytes of an external operand of ExternalMode
// mode 1 to 8: the pointer byte (a is the pointer's RegisterCode for modes
// 1 to 5, the pointer cell's address byte for modes 6 to 8) and the
// displacement d where the mode has one. Any other mode adds nothing.
void emit_ext_operand(StatementBytes& out, uint8_t mode, uint8_t a, uint8_t d);
// As emit_ext_operand, with the other operand's byte b after the pointer
// (and after the cell byte), before the displacement.
void emit_ext_operand_with(StatementBytes& out, uint8_t mode, uint8_t a, uint8_t b, uint8_t d);

// The prebyte for the InternalModes of an instruction's first and second
// internal-RAM operands (a single one is first, with 0 as second): byte is
// the prebyte to emit, or 0 when none is emitted. Returns 1, with byte 0,
// when no prebyte expresses the modes, else 0. automatic says whether
// automatic prebytes are on (PRE_ON in the assembler; always for the
// decoder). The encoders decide the whole statement before they emit its
// first byte.
int select_prebyte(uint8_t first, uint8_t second, bool automatic, uint8_t& byte);

// The shapes that the forms tables name. An operand has every shape it
// fits: register X is a register, one of A..S, of A..U and of A..Y.
namespace shape {
constexpr uint32_t value = 1 << 0;
constexpr uint32_t reg = 1 << 1;        // any register name
constexpr uint32_t only_a = 1 << 2;     // A
constexpr uint32_t only_b = 1 << 3;     // B
constexpr uint32_t only_f = 1 << 4;     // F
constexpr uint32_t only_imr = 1 << 5;   // IMR
constexpr uint32_t a_to_s = 1 << 6;     // A, IL, BA, I, X, Y, U, S (codes 0 to 7)
constexpr uint32_t a_to_u = 1 << 7;     // codes 0 to 6
constexpr uint32_t a_to_y = 1 << 8;     // codes 0 to 5
constexpr uint32_t a_il = 1 << 9;       // A, IL: the 8-bit registers
constexpr uint32_t ba_i = 1 << 10;      // BA, I: the 16-bit registers
constexpr uint32_t x_to_s = 1 << 11;    // X, Y, U, S: the 20-bit registers
constexpr uint32_t iram = 1 << 12;      // (n), any internal mode
constexpr uint32_t address = 1 << 13;   // [lmn]
constexpr uint32_t ptr = 1 << 14;       // [p]
constexpr uint32_t ptr_disp = 1 << 15;  // [p+d], [p-d]
constexpr uint32_t ptr_step = 1 << 16;  // [p++], [--p]
constexpr uint32_t cell = 1 << 17;      // [(k)], [(k)+d], [(k)-d]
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
    // clang-format off
    of_register(reg_a), of_register(reg_il), of_register(reg_ba), of_register(reg_i),
    of_register(reg_x), of_register(reg_y),  of_register(reg_u),  of_register(reg_s),
    of_register(reg_b), of_register(reg_f),  of_register(reg_imr),
    // clang-format on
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

// The shapes of an operand.
inline uint32_t operand_shape(const OperandInfo& op)
{
    switch (op.kind) {
    case kind_value: return shape::value;
    case kind_register: return op.sub <= reg_imr ? shape::registers[op.sub] : shape::reg;
    case kind_internal: return shape::iram;
    case kind_external: break;
    }
    return op.sub <= em_cell_minus_d ? shape::externals[op.sub] : shape::cell;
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
enum class PrebyteArgs : uint8_t { none,
                                   first,
                                   second,
                                   both };
// select_prebyte with the modes of the operands that args names and
// the context's automatic prebytes; notes in out where, with the extra
// warnings, an (n) goes without its prebyte.
int prebyte_of(PrebyteArgs args, const OperandInfo& first, const OperandInfo& second, const EncodeContext& context,
               StatementBytes& out, uint8_t& byte);

// Reads and classifies the two operands of a two-operand instruction from
// line at col: the first must end at a comma, the second must not.
[[nodiscard]] ErrorCode read_operand_pair(int& col, OperandInfo& first, OperandInfo& second);
