// Statement dispatch: from the operation keyword to its instruction class,
// base opcode and encoder or directive.
#include <cstring>

#include "directives/directives.h"
#include "encode/encoders.h"
#include "output/output.h"
#include "source/source.h"

namespace {

// One row per KeywordId, in id order.
//   id      the keyword of the row
//   cls     the InstructionClass that run_class acts on
//   base    what base_opcode is set to (for data directives: the width code
//           of the data list), or no_base to leave it as it is
//   single  the opcode of an instruction without operands, or no_single
//   action  the directive's action, run before run_class
struct DispatchRow {
    int id;
    InstructionClass cls;
    int16_t base;
    int16_t single;
    void (*action)();
};

void endm_outside_macro() { line_err = ErrorCode::endm_without_macro; }
void endr_outside_rept() { line_err = ErrorCode::endr_without_rept; }

using C = InstructionClass;

constexpr DispatchRow dispatch_table[] = {
    //                  id            cls              base     single     action
    // clang-format off
    /*  0 MV        */ {kw_mv,         C::mv,           no_base, no_single, nullptr},
    /*  1 MVW       */ {kw_mvw,        C::mvw,          no_base, no_single, nullptr},
    /*  2 MVP       */ {kw_mvp,        C::mvp,          no_base, no_single, nullptr},
    /*  3 MVL       */ {kw_mvl,        C::mvl,          no_base, no_single, nullptr},
    /*  4 MVLD      */ {kw_mvld,       C::mvld,         no_base, no_single, nullptr},
    /*  5 EX        */ {kw_ex,         C::ex,           no_base, no_single, nullptr},
    /*  6 EXW       */ {kw_exw,        C::exw,          no_base, no_single, nullptr},
    /*  7 EXP       */ {kw_exp,       C::exp,          no_base, no_single, nullptr},
    /*  8 EXL       */ {kw_exl,       C::exl,          no_base, no_single, nullptr},
    /*  9 SWAP      */ {kw_swap,      C::swap,         0xEE,    no_single, nullptr},
    /* 10 ADD       */ {kw_add,       C::add_sub,      0x40,    no_single, nullptr},
    /* 11 SUB       */ {kw_sub,       C::add_sub,      0x48,    no_single, nullptr},
    /* 12 ADC       */ {kw_adc,       C::add_sub,      0x50,    no_single, nullptr},
    /* 13 SBC       */ {kw_sbc,       C::add_sub,      0x58,    no_single, nullptr},
    /* 14 AND       */ {kw_and,       C::logic,        0x70,    no_single, nullptr},
    /* 15 OR        */ {kw_or,        C::logic,        0x78,    no_single, nullptr},
    /* 16 XOR       */ {kw_xor,       C::logic,        0x68,    no_single, nullptr},
    /* 17 CMP       */ {kw_cmp,       C::compare,      0x60,    no_single, nullptr},
    /* 18 TEST      */ {kw_test,      C::compare,      0x64,    no_single, nullptr},
    /* 19 ADCL      */ {kw_adcl,      C::multi_byte,   0x50,    no_single, nullptr},
    /* 20 SBCL      */ {kw_sbcl,      C::multi_byte,   0x58,    no_single, nullptr},
    /* 21 DADL      */ {kw_dadl,      C::multi_byte,   0xC0,    no_single, nullptr},
    /* 22 DSBL      */ {kw_dsbl,      C::multi_byte,   0xD0,    no_single, nullptr},
    /* 23 INC       */ {kw_inc,       C::inc_dec,      0x6C,    no_single, nullptr},
    /* 24 DEC       */ {kw_dec,       C::inc_dec,      0x7C,    no_single, nullptr},
    /* 25 ROR       */ {kw_ror,       C::rotate_shift, 0xE4,    no_single, nullptr},
    /* 26 ROL       */ {kw_rol,       C::rotate_shift, 0xE6,    no_single, nullptr},
    /* 27 SHR       */ {kw_shr,       C::rotate_shift, 0xF4,    no_single, nullptr},
    /* 28 SHL       */ {kw_shl,       C::rotate_shift, 0xF6,    no_single, nullptr},
    /* 29 DSRL      */ {kw_dsrl,      C::digit_shift,  0xFB,    no_single, nullptr},
    /* 30 DSLL      */ {kw_dsll,      C::digit_shift,  0xEB,    no_single, nullptr},
    /* 31 PMDF      */ {kw_pmdf,      C::pmdf,         no_base, no_single, nullptr},
    /* 32 CMPW      */ {kw_cmpw,      C::cmpw,         no_base, no_single, nullptr},
    /* 33 CMPP      */ {kw_cmpp,      C::cmpp,         no_base, no_single, nullptr},
    /* 34 JP        */ {kw_jp,        C::jp,           no_base, no_single, nullptr},
    /* 35 JPF       */ {kw_jpf,       C::jpf,          no_base, no_single, nullptr},
    /* 36 JPZ       */ {kw_jpz,       C::jpz,          no_base, no_single, nullptr},
    /* 37 JPNZ      */ {kw_jpnz,      C::jpnz,         no_base, no_single, nullptr},
    /* 38 JPC       */ {kw_jpc,       C::jpc,          no_base, no_single, nullptr},
    /* 39 JPNC      */ {kw_jpnc,      C::jpnc,         no_base, no_single, nullptr},
    /* 40 CALL      */ {kw_call,      C::call,         no_base, no_single, nullptr},
    /* 41 CALLF     */ {kw_callf,     C::callf,        no_base, no_single, nullptr},
    /* 42 PUSHS     */ {kw_pushs,     C::pushs,        no_base, no_single, nullptr},
    /* 43 PUSHU     */ {kw_pushu,     C::pushu,        no_base, no_single, nullptr},
    /* 44 POPS      */ {kw_pops,      C::pops,         no_base, no_single, nullptr},
    /* 45 POPU      */ {kw_popu,      C::popu,         no_base, no_single, nullptr},
    /* 46 JR        */ {kw_jr,        C::jr,           no_base, no_single, nullptr},
    /* 47 JRZ       */ {kw_jrz,       C::jrz,          no_base, no_single, nullptr},
    /* 48 JRNZ      */ {kw_jrnz,      C::jrnz,         no_base, no_single, nullptr},
    /* 49 JRC       */ {kw_jrc,       C::jrc,          no_base, no_single, nullptr},
    /* 50 JRNC      */ {kw_jrnc,      C::jrnc,         no_base, no_single, nullptr},
    /* 51 RET       */ {kw_ret,       C::no_operand,   no_base, 0x06,      nullptr},
    /* 52 RETF      */ {kw_retf,      C::no_operand,   no_base, 0x07,      nullptr},
    /* 53 RETI      */ {kw_reti,      C::no_operand,   no_base, 0x01,      nullptr},
    /* 54 WAIT      */ {kw_wait,      C::no_operand,   no_base, 0xEF,      nullptr},
    /* 55 NOP       */ {kw_nop,       C::no_operand,   no_base, 0x00,      nullptr},
    /* 56 TCP       */ {kw_tcp,       C::no_operand,   no_base, 0xCE,      nullptr},
    /* 57 HALT      */ {kw_halt,      C::no_operand,   no_base, 0xDE,      nullptr},
    /* 58 OFF       */ {kw_off,       C::no_operand,   no_base, 0xDF,      nullptr},
    /* 59 IR        */ {kw_ir,        C::no_operand,   no_base, 0xFE,      nullptr},
    /* 60 RESET     */ {kw_reset,     C::no_operand,   no_base, 0xFF,      nullptr},
    /* 61 SC        */ {kw_sc,        C::no_operand,   no_base, 0x97,      nullptr},
    /* 62 RC        */ {kw_rc,        C::no_operand,   no_base, 0x9F,      nullptr},
    /* 63 END       */ {kw_end,       C::no_operand,   no_base, no_single, do_end},
    /* 64 ORG       */ {kw_org,       C::action_only,  no_base, no_single, do_org},
    /* 65 EQU       */ {kw_equ,       C::action_only,  no_base, no_single, do_equ},
    /* 66 LOCAL     */ {kw_local,     C::no_operand,   no_base, no_single, do_local},
    /* 67 ENDL      */ {kw_endl,      C::no_operand,   no_base, no_single, do_endl},
    /* 68 DB        */ {kw_db,        C::data_list,    0x00,    no_single, nullptr},
    /* 69 DM        */ {kw_dm,        C::data_list,    0x00,    no_single, nullptr},
    /* 70 PRE       */ {kw_pre,       C::data_list,    0x01,    no_single, nullptr},
    /* 71 DW        */ {kw_dw,        C::data_list,    0x02,    no_single, nullptr},
    /* 72 DP        */ {kw_dp,        C::data_list,    0x04,    no_single, nullptr},
    /* 73 DS        */ {kw_ds,        C::action_only,  no_base, no_single, do_ds},
    /* 74 PRE_ON    */ {kw_pre_on,    C::no_operand,   no_base, no_single, do_pre_on},
    /* 75 PRE_OFF   */ {kw_pre_off,   C::no_operand,   no_base, no_single, do_pre_off},
    /* 76 INCLUDE   */ {kw_include,   C::action_only,  no_base, no_single, do_include},
    /* 77 PRE_PUSH  */ {kw_pre_push,  C::no_operand,   no_base, no_single, do_pre_push},
    /* 78 PRE_POP   */ {kw_pre_pop,   C::no_operand,   no_base, no_single, do_pre_pop},
    /* 79 ADDB      */ {kw_addb,      C::add_sub_byte, 0x40,    no_single, nullptr},
    /* 80 ADDW      */ {kw_addw,      C::add_sub_word, 0x40,    no_single, nullptr},
    /* 81 ADDP      */ {kw_addp,      C::add_sub_wide, 0x40,    no_single, nullptr},
    /* 82 SUBB      */ {kw_subb,      C::add_sub_byte, 0x48,    no_single, nullptr},
    /* 83 SUBW      */ {kw_subw,      C::add_sub_word, 0x48,    no_single, nullptr},
    /* 84 SUBP      */ {kw_subp,      C::add_sub_wide, 0x48,    no_single, nullptr},
    /* 85 SCOPE_ON  */ {kw_scope_on,  C::no_operand,   no_base, no_single, do_scope_on},
    /* 86 SCOPE_OFF */ {kw_scope_off, C::no_operand,   no_base, no_single, do_scope_off},
    /* 87 MACRO     */ {kw_macro,     C::action_only,  no_base, no_single, define_macro},
    /* 88 ENDM      */ {kw_endm,      C::action_only,  no_base, no_single, endm_outside_macro},
    /* 89 IF        */ {kw_if,        C::action_only,  no_base, no_single, do_if},
    /* 90 ELSE      */ {kw_else,      C::no_operand,   no_base, no_single, do_else},
    /* 91 ENDIF     */ {kw_endif,     C::no_operand,   no_base, no_single, do_endif},
    /* 92 IFDEF     */ {kw_ifdef,     C::action_only,  no_base, no_single, do_ifdef},
    /* 93 IFNDEF    */ {kw_ifndef,    C::action_only,  no_base, no_single, do_ifndef},
    /* 94 REPT      */ {kw_rept,      C::action_only,  no_base, no_single, do_rept},
    /* 95 ENDR      */ {kw_endr,      C::action_only,  no_base, no_single, endr_outside_rept},
    // clang-format on
};
static_assert(sizeof dispatch_table / sizeof dispatch_table[0] == keyword_count);

constexpr bool rows_in_id_order()
{
    for (int i = 0; i < keyword_count; ++i)
        if (dispatch_table[i].id != i)
            return false;
    return true;
}
static_assert(rows_in_id_order(), "row i holds KeywordId i");

// The twelve instructions without operands emit their opcode and then only
// check that nothing follows: class no_operand, and no action of their own.
constexpr bool singles_have_no_operand()
{
    int count = 0;
    for (const DispatchRow& row : dispatch_table) {
        if (row.single == no_single)
            continue;
        if (row.cls != C::no_operand || row.action != nullptr)
            return false;
        ++count;
    }
    return count == 12;
}
static_assert(singles_have_no_operand());

}  // namespace

InstructionClass emit_single(uint8_t b)
{
    emit_byte(b);
    return InstructionClass::no_operand;
}

InstructionClass statement_class(int id)
{
    if (id < 0 || id >= keyword_count)
        return InstructionClass::not_a_keyword;
    // The row is read whole before the action runs.
    const DispatchRow row = dispatch_table[id];
    if (row.base != no_base)
        base_opcode = static_cast<uint8_t>(row.base);
    if (row.single != no_single)
        return emit_single(static_cast<uint8_t>(row.single));
    if (row.action != nullptr)
        row.action();
    return row.cls;
}

KeywordCode keyword_code(int id)
{
    const DispatchRow& row = dispatch_table[id];
    return {row.cls, row.base, row.single};
}

void run_class(InstructionClass cls)
{
    EncoderRoute route = route_of(cls);
    uint8_t argument = route.argument == from_base_opcode ? base_opcode : static_cast<uint8_t>(route.argument);
    switch (route.encoder) {
    case Encoder::mv: line_err = encode_mv(cls, col); return;
    case Encoder::alu: line_err = encode_alu(static_cast<AluGroup>(route.group), argument, col); return;
    case Encoder::one_operand: line_err = encode_one_operand(static_cast<OneOperandGroup>(route.group), argument); return;
    case Encoder::none: break;
    }
    switch (cls) {
    case C::data_list: data_list(); break;
    case C::no_operand: no_operand_check(); break;
    case C::not_a_keyword: line_err = ErrorCode::undefined_instruction; break;
    default: break;  // action_only: the directive's action has run
    }
}

void dispatch_statement(int id) { run_class(statement_class(id)); }

void no_operand_check()
{
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    if (line[col - 1] == ',' || length != 0)
        line_err = ErrorCode::bad_separator;
}
