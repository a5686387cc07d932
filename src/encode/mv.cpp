// The MV family encoder: MV, MVW, MVP, MVL and MVLD in their 24 forms.
#include "encode/encoders.h"

namespace {

constexpr int16_t no_form = -1;
constexpr int mnemonic_count = 5;  // MV, MVW, MVP, MVL, MVLD

// The classes of the five mnemonics, by column of the opcode list.
constexpr InstructionClass class_of_column[mnemonic_count] = {
    InstructionClass::mv,
    InstructionClass::mvw,
    InstructionClass::mvp,
    InstructionClass::mvl,
    InstructionClass::mvld,
};

// The three checks that follow the choice of a form, each giving its own
// code, and the orders in which the forms run them; the first that fails
// decides the line's code.
enum class Check : uint8_t { mnemonic,
                             registers,
                             prebyte };
enum class Order : uint8_t {
    mnemonic_registers_prebyte,
    mnemonic_prebyte_registers,
    prebyte_registers_mnemonic,
    registers_mnemonic_prebyte,
};
constexpr Check check_order[][3] = {
    /* mnemonic_registers_prebyte */ {Check::mnemonic, Check::registers, Check::prebyte},
    /* mnemonic_prebyte_registers */ {Check::mnemonic, Check::prebyte, Check::registers},
    /* prebyte_registers_mnemonic */ {Check::prebyte, Check::registers, Check::mnemonic},
    /* registers_mnemonic_prebyte */ {Check::registers, Check::mnemonic, Check::prebyte},
};

// Which operand's register code the opcode adds to its base.
enum class AddRegister : uint8_t { none,
                                   dst,
                                   src };

// The bytes after the opcode.
enum class Tail : uint8_t {
    none,
    value_by_register,  // i0, i0 i1 or i0 i1 i2 by the width of the destination register
    register_pair,      // r × 16 + s
    dst_byte,           // n of the destination
    src_byte,           // n of the source
    dst_address,        // l m h of the destination
    src_address,        // l m h of the source
    n_value,            // n, then i0 (MV), i0 i1 (MVW), i0 i1 i2 (MVP)
    n_q,                // n of the destination, q of the source
    n_address,          // n, then l m h of the source
    address_n,          // l m h of the destination, then n
    dst_ext,            // the address bytes of the external destination
    src_ext,            // the address bytes of the external source
    dst_ext_with_n,     // those of the external destination with the source's n inside
    src_ext_with_n,     // those of the external source with the destination's n inside
};

// One form. dst and src are the shapes that select it (an operand fits
// when it has any of them). dst_regs and src_regs are the registers the
// form allows, checked after the choice (0: no check). The opcode list
// holds one opcode per mnemonic (MV, MVW, MVP, MVL, MVLD), no_form where
// the mnemonic has no such form; add names the register whose code is
// added to it.
struct MvForm {
    uint32_t dst;
    uint32_t src;
    uint32_t dst_regs;
    uint32_t src_regs;
    Order order;
    PrebyteArgs prebyte;
    int16_t op[mnemonic_count];
    AddRegister add;
    Tail tail;
};

using namespace shape;
using O = Order;
using P = PrebyteArgs;
using R = AddRegister;
using T = Tail;
constexpr int16_t no = no_form;

// Forms 2 to 4 are told apart by their registers, so their registers
// select the form; everywhere else a register outside the form's range is
// a check of its own, run in the order the row names.
constexpr MvForm mv_forms[] = {
    //        dst       src       dst_regs src_regs order                          prebyte    MV, MVW, MVP, MVL, MVLD         add      tail
    // clang-format off
    /*  1 */ {reg,      value,    a_to_s,  0,       O::mnemonic_registers_prebyte, P::none,   {0x08, no,   no,   no,   no},   R::dst,  T::value_by_register},
    /*  2 */ {a_to_s,   a_to_s,   0,       0,       O::mnemonic_registers_prebyte, P::none,   {0xFD, no,   no,   no,   no},   R::none, T::register_pair},
    /*  3 */ {only_a,   only_b,   0,       0,       O::mnemonic_registers_prebyte, P::none,   {0x74, no,   no,   no,   no},   R::none, T::none},
    /*  4 */ {only_b,   only_a,   0,       0,       O::mnemonic_registers_prebyte, P::none,   {0x75, no,   no,   no,   no},   R::none, T::none},
    /*  5 */ {reg,      iram,     a_to_s,  0,       O::mnemonic_registers_prebyte, P::second, {0x80, no,   no,   no,   no},   R::dst,  T::src_byte},
    /*  6 */ {reg,      address,  a_to_s,  0,       O::mnemonic_registers_prebyte, P::none,   {0x88, no,   no,   no,   no},   R::dst,  T::src_address},
    /*  7 */ {reg,      any_ptr,  a_to_u,  0,       O::mnemonic_registers_prebyte, P::none,   {0x90, no,   no,   no,   no},   R::dst,  T::src_ext},
    /*  8 */ {reg,      cell,     a_to_u,  0,       O::mnemonic_registers_prebyte, P::second, {0x98, no,   no,   no,   no},   R::dst,  T::src_ext},
    /*  9 */ {iram,     value,    0,       0,       O::prebyte_registers_mnemonic, P::first,  {0xCC, 0xCD, 0xDC, no,   no},   R::none, T::n_value},
    /* 10 */ {iram,     reg,      0,       a_to_s,  O::mnemonic_prebyte_registers, P::first,  {0xA0, no,   no,   no,   no},   R::src,  T::dst_byte},
    /* 11 */ {iram,     iram,     0,       0,       O::prebyte_registers_mnemonic, P::both,   {0xC8, 0xC9, 0xCA, 0xCB, 0xCF}, R::none, T::n_q},
    /* 12 */ {iram,     address,  0,       0,       O::prebyte_registers_mnemonic, P::first,  {0xD0, 0xD1, 0xD2, 0xD3, no},   R::none, T::n_address},
    /* 13 */ {iram,     ptr,      0,       0,       O::prebyte_registers_mnemonic, P::first,  {0xE0, 0xE1, 0xE2, no,   no},   R::none, T::src_ext_with_n},
    /* 14 */ {iram,     ptr_disp, 0,       0,       O::prebyte_registers_mnemonic, P::first,  {0xE0, 0xE1, 0xE2, 0x56, no},   R::none, T::src_ext_with_n},
    /* 15 */ {iram,     ptr_step, 0,       0,       O::prebyte_registers_mnemonic, P::first,  {0xE0, 0xE1, 0xE2, 0xE3, no},   R::none, T::src_ext_with_n},
    /* 16 */ {iram,     cell,     0,       0,       O::prebyte_registers_mnemonic, P::both,   {0xF0, 0xF1, 0xF2, 0xF3, no},   R::none, T::src_ext_with_n},
    /* 17 */ {address,  reg,      0,       a_to_s,  O::registers_mnemonic_prebyte, P::none,   {0xA8, no,   no,   no,   no},   R::src,  T::dst_address},
    /* 18 */ {address,  iram,     0,       0,       O::prebyte_registers_mnemonic, P::second, {0xD8, 0xD9, 0xDA, 0xDB, no},   R::none, T::address_n},
    /* 19 */ {any_ptr,  reg,      0,       a_to_u,  O::registers_mnemonic_prebyte, P::none,   {0xB0, no,   no,   no,   no},   R::src,  T::dst_ext},
    /* 20 */ {ptr,      iram,     0,       0,       O::prebyte_registers_mnemonic, P::second, {0xE8, 0xE9, 0xEA, no,   no},   R::none, T::dst_ext_with_n},
    /* 21 */ {ptr_disp, iram,     0,       0,       O::prebyte_registers_mnemonic, P::second, {0xE8, 0xE9, 0xEA, 0x5E, no},   R::none, T::dst_ext_with_n},
    /* 22 */ {ptr_step, iram,     0,       0,       O::prebyte_registers_mnemonic, P::second, {0xE8, 0xE9, 0xEA, 0xEB, no},   R::none, T::dst_ext_with_n},
    /* 23 */ {cell,     reg,      0,       a_to_u,  O::prebyte_registers_mnemonic, P::first,  {0xB8, no,   no,   no,   no},   R::src,  T::dst_ext},
    /* 24 */ {cell,     iram,     0,       0,       O::prebyte_registers_mnemonic, P::both,   {0xF8, 0xF9, 0xFA, 0xFB, no},   R::none, T::dst_ext_with_n},
    // clang-format on
};
constexpr int form_count = sizeof mv_forms / sizeof mv_forms[0];
static_assert(form_count == 24);

// Where a form has its opcode for several mnemonics, those opcodes are one
// base plus the class number (MVL's 56h and 5Eh in forms 14 and 21 aside).
constexpr bool opcodes_follow_class(const MvForm& f)
{
    for (int i = 1; i < mnemonic_count; ++i)
        if (f.op[i] != no_form && f.op[i] != f.op[0] + static_cast<int>(class_of_column[i]))
            return false;
    return true;
}
static_assert(opcodes_follow_class(mv_forms[11 - 1]) && opcodes_follow_class(mv_forms[12 - 1]) &&
              opcodes_follow_class(mv_forms[15 - 1]) && opcodes_follow_class(mv_forms[16 - 1]) &&
              opcodes_follow_class(mv_forms[18 - 1]) && opcodes_follow_class(mv_forms[22 - 1]) &&
              opcodes_follow_class(mv_forms[24 - 1]));

// A form that adds a register code to its opcode exists for MV alone.
constexpr bool register_forms_are_mv_only()
{
    for (const MvForm& f : mv_forms)
        if (f.add != AddRegister::none)
            for (int i = 1; i < mnemonic_count; ++i)
                if (f.op[i] != no_form)
                    return false;
    return true;
}
static_assert(register_forms_are_mv_only());

// emit_bytes width codes of the value in form 9, by mnemonic.
constexpr uint8_t value_width[mnemonic_count] = {1, 2, 4, 0, 0};

const MvForm* find_form(uint32_t dst, uint32_t src)
{
    for (const MvForm& f : mv_forms)
        if ((f.dst & dst) != 0 && (f.src & src) != 0)
            return &f;
    return nullptr;
}

bool has_range(uint32_t operand, uint32_t range) { return (operand & range) == range; }

// The pointer byte a and displacement d that the address bytes of an
// external operand take: for [p...] the pointer code and displacement,
// for [(k)...] the cell's address byte and the displacement.
void ext_parts(const OperandInfo& e, uint8_t& a, uint8_t& d)
{
    bool cell = e.sub >= em_cell;
    a = cell ? e.b1 : e.b0;
    d = cell ? e.b2 : e.b1;
}

// The address bytes of the external operand e with the n of the
// internal operand inside. The pointer byte comes first whichever side
// the pointer stands on; of two internal-RAM bytes (with a pointer cell)
// the destination's comes first.
void put_ext_with_n(StatementBytes& out, const OperandInfo& e, const OperandInfo& n, bool e_is_dst)
{
    uint8_t a = 0, d = 0;
    ext_parts(e, a, d);
    if (e.sub >= em_cell && !e_is_dst)
        emit_ext_operand_with(out, e.sub, n.b0, a, d);
    else
        emit_ext_operand_with(out, e.sub, a, n.b0, d);
}

// With -X: the value or absolute address that the tail puts in a place
// too small for it.
[[gnu::cold]] void check_tail_places(StatementBytes& out, Tail tail, int column, const OperandInfo& dst, const OperandInfo& src)
{
    switch (tail) {
    case Tail::value_by_register: check_place(out, src, place_bits(dst.sub)); break;
    case Tail::dst_byte: check_place(out, dst, 8); break;
    case Tail::src_byte: check_place(out, src, 8); break;
    case Tail::dst_address:
    case Tail::address_n: check_place(out, dst, place_bits(4)); break;
    case Tail::src_address:
    case Tail::n_address: check_place(out, src, place_bits(4)); break;
    case Tail::n_value: check_place(out, src, place_bits(value_width[column])); break;
    default: break;
    }
}

void put_tail(StatementBytes& out, Tail tail, int column, const OperandInfo& dst, const OperandInfo& src)
{
    uint8_t a = 0, d = 0;
    switch (tail) {
    case Tail::none: break;
    case Tail::value_by_register: put_bytes(out, dst.sub, src.b0, src.b1, src.b2); break;
    case Tail::register_pair: put_byte(out, dst.sub * 16 + src.sub); break;
    case Tail::dst_byte: put_byte(out, dst.b0); break;
    case Tail::src_byte: put_byte(out, src.b0); break;
    case Tail::dst_address: put_bytes(out, 4, dst.b0, dst.b1, dst.b2); break;
    case Tail::src_address: put_bytes(out, 4, src.b0, src.b1, src.b2); break;
    case Tail::n_value:
        put_byte(out, dst.b0);
        put_bytes(out, value_width[column], src.b0, src.b1, src.b2);
        break;
    case Tail::n_q:
        put_byte(out, dst.b0);
        put_byte(out, src.b0);
        break;
    case Tail::n_address:
        put_byte(out, dst.b0);
        put_bytes(out, 4, src.b0, src.b1, src.b2);
        break;
    case Tail::address_n:
        put_bytes(out, 4, dst.b0, dst.b1, dst.b2);
        put_byte(out, src.b0);
        break;
    case Tail::dst_ext:
        ext_parts(dst, a, d);
        emit_ext_operand(out, dst.sub, a, d);
        break;
    case Tail::src_ext:
        ext_parts(src, a, d);
        emit_ext_operand(out, src.sub, a, d);
        break;
    case Tail::dst_ext_with_n: put_ext_with_n(out, dst, src, true); break;
    case Tail::src_ext_with_n: put_ext_with_n(out, src, dst, false); break;
    }
}

}  // namespace

ErrorCode encode_mv(InstructionClass cls, int& col)
{
    OperandInfo dst{}, src{};
    if (ErrorCode e = read_operand_pair(col, dst, src); e != ErrorCode::none)
        return e;
    StatementBytes out{};
    return finish_statement(mv_bytes(cls, dst, src, current_context(), out), out);
}

ErrorCode mv_bytes(InstructionClass cls, const OperandInfo& dst, const OperandInfo& src, const EncodeContext& context, StatementBytes& out)
{
    int column = -1;
    for (int i = 0; i < mnemonic_count; ++i)
        if (class_of_column[i] == cls)
            column = i;
    if (column < 0)
        return ErrorCode::undefined_instruction;

    uint32_t dst_shape = operand_shape(dst);
    uint32_t src_shape = operand_shape(src);
    const MvForm* form = find_form(dst_shape, src_shape);
    if (form == nullptr)
        return ErrorCode::undefined_instruction;

    uint8_t prebyte = 0;
    for (Check check : check_order[static_cast<int>(form->order)]) {
        switch (check) {
        case Check::mnemonic:
            if (form->op[column] == no_form)
                return ErrorCode::undefined_instruction;
            break;
        case Check::registers:
            if (!has_range(dst_shape, form->dst_regs) || !has_range(src_shape, form->src_regs))
                return ErrorCode::undefined_instruction;
            break;
        case Check::prebyte:
            if (prebyte_of(form->prebyte, dst, src, context, out, prebyte) != 0)
                return ErrorCode::prebyte;
            break;
        }
    }

    int opcode = form->op[column];
    if (form->add == AddRegister::dst)
        opcode += dst.sub;
    else if (form->add == AddRegister::src)
        opcode += src.sub;

    if (prebyte != 0) {
        put_byte(out, prebyte);
        out.own_prebyte = true;

    }
    put_byte(out, opcode);
    put_tail(out, form->tail, column, dst, src);
    if (context.extra_warnings)
        check_tail_places(out, form->tail, column, dst, src);
    return ErrorCode::none;
}
