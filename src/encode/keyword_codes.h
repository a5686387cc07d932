// The encoding facts of every keyword: its instruction class, the base
// opcode it sets and the opcode of an instruction without operands. The
// table is in a header so that the statement dispatch, which reads a row
// for every statement, reads it in place.
#pragma once

#include "encode/encoders.h"
#include "source/source.h"

namespace keyword_codes {

// One row per KeywordId, in id order.
//   id      the keyword of the row
//   cls     the InstructionClass that run_class acts on
//   base    what base_opcode is set to (for data directives: the width code
//           of the data list), or no_base to leave it as it is
//   single  the opcode of an instruction without operands, or no_single
struct CodeRow {
    int id;
    InstructionClass cls;
    int16_t base;
    int16_t single;
};

using C = InstructionClass;

inline constexpr CodeRow code_table[] = {
    //                  id            cls              base     single
    // clang-format off
    /*  0 MV        */ {kw_mv,        C::mv,           no_base, no_single},
    /*  1 MVW       */ {kw_mvw,       C::mvw,          no_base, no_single},
    /*  2 MVP       */ {kw_mvp,       C::mvp,          no_base, no_single},
    /*  3 MVL       */ {kw_mvl,       C::mvl,          no_base, no_single},
    /*  4 MVLD      */ {kw_mvld,      C::mvld,         no_base, no_single},
    /*  5 EX        */ {kw_ex,        C::ex,           no_base, no_single},
    /*  6 EXW       */ {kw_exw,       C::exw,          no_base, no_single},
    /*  7 EXP       */ {kw_exp,       C::exp,          no_base, no_single},
    /*  8 EXL       */ {kw_exl,       C::exl,          no_base, no_single},
    /*  9 SWAP      */ {kw_swap,      C::swap,         0xEE,    no_single},
    /* 10 ADD       */ {kw_add,       C::add_sub,      0x40,    no_single},
    /* 11 SUB       */ {kw_sub,       C::add_sub,      0x48,    no_single},
    /* 12 ADC       */ {kw_adc,       C::add_sub,      0x50,    no_single},
    /* 13 SBC       */ {kw_sbc,       C::add_sub,      0x58,    no_single},
    /* 14 AND       */ {kw_and,       C::logic,        0x70,    no_single},
    /* 15 OR        */ {kw_or,        C::logic,        0x78,    no_single},
    /* 16 XOR       */ {kw_xor,       C::logic,        0x68,    no_single},
    /* 17 CMP       */ {kw_cmp,       C::compare,      0x60,    no_single},
    /* 18 TEST      */ {kw_test,      C::compare,      0x64,    no_single},
    /* 19 ADCL      */ {kw_adcl,      C::multi_byte,   0x50,    no_single},
    /* 20 SBCL      */ {kw_sbcl,      C::multi_byte,   0x58,    no_single},
    /* 21 DADL      */ {kw_dadl,      C::multi_byte,   0xC0,    no_single},
    /* 22 DSBL      */ {kw_dsbl,      C::multi_byte,   0xD0,    no_single},
    /* 23 INC       */ {kw_inc,       C::inc_dec,      0x6C,    no_single},
    /* 24 DEC       */ {kw_dec,       C::inc_dec,      0x7C,    no_single},
    /* 25 ROR       */ {kw_ror,       C::rotate_shift, 0xE4,    no_single},
    /* 26 ROL       */ {kw_rol,       C::rotate_shift, 0xE6,    no_single},
    /* 27 SHR       */ {kw_shr,       C::rotate_shift, 0xF4,    no_single},
    /* 28 SHL       */ {kw_shl,       C::rotate_shift, 0xF6,    no_single},
    /* 29 DSRL      */ {kw_dsrl,      C::digit_shift,  0xFB,    no_single},
    /* 30 DSLL      */ {kw_dsll,      C::digit_shift,  0xEB,    no_single},
    /* 31 PMDF      */ {kw_pmdf,      C::pmdf,         no_base, no_single},
    /* 32 CMPW      */ {kw_cmpw,      C::cmpw,         no_base, no_single},
    /* 33 CMPP      */ {kw_cmpp,      C::cmpp,         no_base, no_single},
    /* 34 JP        */ {kw_jp,        C::jp,           no_base, no_single},
    /* 35 JPF       */ {kw_jpf,       C::jpf,          no_base, no_single},
    /* 36 JPZ       */ {kw_jpz,       C::jpz,          no_base, no_single},
    /* 37 JPNZ      */ {kw_jpnz,      C::jpnz,         no_base, no_single},
    /* 38 JPC       */ {kw_jpc,       C::jpc,          no_base, no_single},
    /* 39 JPNC      */ {kw_jpnc,      C::jpnc,         no_base, no_single},
    /* 40 CALL      */ {kw_call,      C::call,         no_base, no_single},
    /* 41 CALLF     */ {kw_callf,     C::callf,        no_base, no_single},
    /* 42 PUSHS     */ {kw_pushs,     C::pushs,        no_base, no_single},
    /* 43 PUSHU     */ {kw_pushu,     C::pushu,        no_base, no_single},
    /* 44 POPS      */ {kw_pops,      C::pops,         no_base, no_single},
    /* 45 POPU      */ {kw_popu,      C::popu,         no_base, no_single},
    /* 46 JR        */ {kw_jr,        C::jr,           no_base, no_single},
    /* 47 JRZ       */ {kw_jrz,       C::jrz,          no_base, no_single},
    /* 48 JRNZ      */ {kw_jrnz,      C::jrnz,         no_base, no_single},
    /* 49 JRC       */ {kw_jrc,       C::jrc,          no_base, no_single},
    /* 50 JRNC      */ {kw_jrnc,      C::jrnc,         no_base, no_single},
    /* 51 RET       */ {kw_ret,       C::no_operand,   no_base, 0x06},
    /* 52 RETF      */ {kw_retf,      C::no_operand,   no_base, 0x07},
    /* 53 RETI      */ {kw_reti,      C::no_operand,   no_base, 0x01},
    /* 54 WAIT      */ {kw_wait,      C::no_operand,   no_base, 0xEF},
    /* 55 NOP       */ {kw_nop,       C::no_operand,   no_base, 0x00},
    /* 56 TCP       */ {kw_tcp,       C::no_operand,   no_base, 0xCE},
    /* 57 HALT      */ {kw_halt,      C::no_operand,   no_base, 0xDE},
    /* 58 OFF       */ {kw_off,       C::no_operand,   no_base, 0xDF},
    /* 59 IR        */ {kw_ir,        C::no_operand,   no_base, 0xFE},
    /* 60 RESET     */ {kw_reset,     C::no_operand,   no_base, 0xFF},
    /* 61 SC        */ {kw_sc,        C::no_operand,   no_base, 0x97},
    /* 62 RC        */ {kw_rc,        C::no_operand,   no_base, 0x9F},
    /* 63 END       */ {kw_end,       C::no_operand,   no_base, no_single},
    /* 64 ORG       */ {kw_org,       C::action_only,  no_base, no_single},
    /* 65 EQU       */ {kw_equ,       C::action_only,  no_base, no_single},
    /* 66 LOCAL     */ {kw_local,     C::no_operand,   no_base, no_single},
    /* 67 ENDL      */ {kw_endl,      C::no_operand,   no_base, no_single},
    /* 68 DB        */ {kw_db,        C::data_list,    0x00,    no_single},
    /* 69 DM        */ {kw_dm,        C::data_list,    0x00,    no_single},
    /* 70 PRE       */ {kw_pre,       C::data_list,    0x01,    no_single},
    /* 71 DW        */ {kw_dw,        C::data_list,    0x02,    no_single},
    /* 72 DP        */ {kw_dp,        C::data_list,    0x04,    no_single},
    /* 73 DS        */ {kw_ds,        C::action_only,  no_base, no_single},
    /* 74 PRE_ON    */ {kw_pre_on,    C::no_operand,   no_base, no_single},
    /* 75 PRE_OFF   */ {kw_pre_off,   C::no_operand,   no_base, no_single},
    /* 76 INCLUDE   */ {kw_include,   C::action_only,  no_base, no_single},
    /* 77 PRE_PUSH  */ {kw_pre_push,  C::no_operand,   no_base, no_single},
    /* 78 PRE_POP   */ {kw_pre_pop,   C::no_operand,   no_base, no_single},
    /* 79 ADDB      */ {kw_addb,      C::add_sub_byte, 0x40,    no_single},
    /* 80 ADDW      */ {kw_addw,      C::add_sub_word, 0x40,    no_single},
    /* 81 ADDP      */ {kw_addp,      C::add_sub_wide, 0x40,    no_single},
    /* 82 SUBB      */ {kw_subb,      C::add_sub_byte, 0x48,    no_single},
    /* 83 SUBW      */ {kw_subw,      C::add_sub_word, 0x48,    no_single},
    /* 84 SUBP      */ {kw_subp,      C::add_sub_wide, 0x48,    no_single},
    /* 85 SCOPE_ON  */ {kw_scope_on,  C::no_operand,   no_base, no_single},
    /* 86 SCOPE_OFF */ {kw_scope_off, C::no_operand,   no_base, no_single},
    /* 87 MACRO     */ {kw_macro,     C::action_only,  no_base, no_single},
    /* 88 ENDM      */ {kw_endm,      C::action_only,  no_base, no_single},
    /* 89 IF        */ {kw_if,        C::action_only,  no_base, no_single},
    /* 90 ELSE      */ {kw_else,      C::no_operand,   no_base, no_single},
    /* 91 ENDIF     */ {kw_endif,     C::no_operand,   no_base, no_single},
    /* 92 IFDEF     */ {kw_ifdef,     C::action_only,  no_base, no_single},
    /* 93 IFNDEF    */ {kw_ifndef,    C::action_only,  no_base, no_single},
    /* 94 REPT      */ {kw_rept,      C::action_only,  no_base, no_single},
    /* 95 ENDR      */ {kw_endr,      C::action_only,  no_base, no_single},
    /* 96 INCBIN    */ {kw_incbin,    C::action_only,  no_base, no_single},
    /* 97 ALIGN     */ {kw_align,     C::action_only,  no_base, no_single},
    /* 98 ERROR     */ {kw_error,     C::action_only,  no_base, no_single},
    /* 99 WARNING   */ {kw_warning,   C::action_only,  no_base, no_single},
    /* 100 ASSERT   */ {kw_assert,    C::action_only,  no_base, no_single},
    // clang-format on
};
static_assert(sizeof code_table / sizeof code_table[0] == keyword_count);

constexpr bool rows_in_id_order()
{
    for (int i = 0; i < keyword_count; ++i)
        if (code_table[i].id != i)
            return false;
    return true;
}
static_assert(rows_in_id_order(), "row i holds KeywordId i");

// The twelve instructions without operands emit their opcode and then only
// check that nothing follows: class no_operand.
constexpr bool singles_have_no_operand()
{
    int count = 0;
    for (const CodeRow& row : code_table) {
        if (row.single == no_single)
            continue;
        if (row.cls != C::no_operand)
            return false;
        ++count;
    }
    return count == 12;
}
static_assert(singles_have_no_operand());

}  // namespace keyword_codes

// The row of KeywordId id, 0 to keyword_count - 1.
constexpr KeywordCode keyword_code(int id)
{
    const keyword_codes::CodeRow& row = keyword_codes::code_table[id];
    return {row.cls, row.base, row.single};
}
