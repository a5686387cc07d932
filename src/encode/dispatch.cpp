// Statement dispatch: from the operation keyword to its instruction class,
// base opcode and encoder or directive.
#include <cstring>

#include "directives/directives.h"
#include "encode/encode.h"
#include "output/output.h"
#include "source/source.h"

namespace {

constexpr int16_t no_base = -1;
constexpr int16_t no_single = -1;

// One row per KeywordId, in id order.
//   id      the keyword of the row
//   cls     the InstructionClass that run_class acts on
//   base    what base_opcode is set to (for data directives: the width code
//           of the data list), or no_base to leave it as it is
//   single  the opcode of an instruction without operands, or no_single
//   action  the directive's action, run before run_class
struct DispatchRow {
    int id;
    uint8_t cls;
    int16_t base;
    int16_t single;
    void (*action)();
};

void endm_outside_macro() { line_err = ErrorCode::endm_without_macro; }

constexpr DispatchRow dispatch_table[] = {
    //                  id            cls base     single     action
    /*  0 MV        */ {kw_mv,         0, no_base, no_single, nullptr},
    /*  1 MVW       */ {kw_mvw,        1, no_base, no_single, nullptr},
    /*  2 MVP       */ {kw_mvp,        2, no_base, no_single, nullptr},
    /*  3 MVL       */ {kw_mvl,        3, no_base, no_single, nullptr},
    /*  4 MVLD      */ {kw_mvld,       7, no_base, no_single, nullptr},
    /*  5 EX        */ {kw_ex,         8, no_base, no_single, nullptr},
    /*  6 EXW       */ {kw_exw,        9, no_base, no_single, nullptr},
    /*  7 EXP       */ {kw_exp,       10, no_base, no_single, nullptr},
    /*  8 EXL       */ {kw_exl,       11, no_base, no_single, nullptr},
    /*  9 SWAP      */ {kw_swap,      41, 0xEE,    no_single, nullptr},
    /* 10 ADD       */ {kw_add,       16, 0x40,    no_single, nullptr},
    /* 11 SUB       */ {kw_sub,       16, 0x48,    no_single, nullptr},
    /* 12 ADC       */ {kw_adc,       16, 0x50,    no_single, nullptr},
    /* 13 SBC       */ {kw_sbc,       16, 0x58,    no_single, nullptr},
    /* 14 AND       */ {kw_and,       17, 0x70,    no_single, nullptr},
    /* 15 OR        */ {kw_or,        17, 0x78,    no_single, nullptr},
    /* 16 XOR       */ {kw_xor,       17, 0x68,    no_single, nullptr},
    /* 17 CMP       */ {kw_cmp,       20, 0x60,    no_single, nullptr},
    /* 18 TEST      */ {kw_test,      20, 0x64,    no_single, nullptr},
    /* 19 ADCL      */ {kw_adcl,      22, 0x50,    no_single, nullptr},
    /* 20 SBCL      */ {kw_sbcl,      22, 0x58,    no_single, nullptr},
    /* 21 DADL      */ {kw_dadl,      22, 0xC0,    no_single, nullptr},
    /* 22 DSBL      */ {kw_dsbl,      22, 0xD0,    no_single, nullptr},
    /* 23 INC       */ {kw_inc,       42, 0x6C,    no_single, nullptr},
    /* 24 DEC       */ {kw_dec,       42, 0x7C,    no_single, nullptr},
    /* 25 ROR       */ {kw_ror,       43, 0xE4,    no_single, nullptr},
    /* 26 ROL       */ {kw_rol,       43, 0xE6,    no_single, nullptr},
    /* 27 SHR       */ {kw_shr,       43, 0xF4,    no_single, nullptr},
    /* 28 SHL       */ {kw_shl,       43, 0xF6,    no_single, nullptr},
    /* 29 DSRL      */ {kw_dsrl,      44, 0xFB,    no_single, nullptr},
    /* 30 DSLL      */ {kw_dsll,      44, 0xEB,    no_single, nullptr},
    /* 31 PMDF      */ {kw_pmdf,      30, no_base, no_single, nullptr},
    /* 32 CMPW      */ {kw_cmpw,      31, no_base, no_single, nullptr},
    /* 33 CMPP      */ {kw_cmpp,      32, no_base, no_single, nullptr},
    /* 34 JP        */ {kw_jp,        45, no_base, no_single, nullptr},
    /* 35 JPF       */ {kw_jpf,       46, no_base, no_single, nullptr},
    /* 36 JPZ       */ {kw_jpz,       47, no_base, no_single, nullptr},
    /* 37 JPNZ      */ {kw_jpnz,      48, no_base, no_single, nullptr},
    /* 38 JPC       */ {kw_jpc,       49, no_base, no_single, nullptr},
    /* 39 JPNC      */ {kw_jpnc,      50, no_base, no_single, nullptr},
    /* 40 CALL      */ {kw_call,      51, no_base, no_single, nullptr},
    /* 41 CALLF     */ {kw_callf,     52, no_base, no_single, nullptr},
    /* 42 PUSHS     */ {kw_pushs,     53, no_base, no_single, nullptr},
    /* 43 PUSHU     */ {kw_pushu,     54, no_base, no_single, nullptr},
    /* 44 POPS      */ {kw_pops,      55, no_base, no_single, nullptr},
    /* 45 POPU      */ {kw_popu,      56, no_base, no_single, nullptr},
    /* 46 JR        */ {kw_jr,        59, no_base, no_single, nullptr},
    /* 47 JRZ       */ {kw_jrz,       61, no_base, no_single, nullptr},
    /* 48 JRNZ      */ {kw_jrnz,      63, no_base, no_single, nullptr},
    /* 49 JRC       */ {kw_jrc,       65, no_base, no_single, nullptr},
    /* 50 JRNC      */ {kw_jrnc,      67, no_base, no_single, nullptr},
    /* 51 RET       */ {kw_ret,       69, no_base, 0x06,      nullptr},
    /* 52 RETF      */ {kw_retf,      69, no_base, 0x07,      nullptr},
    /* 53 RETI      */ {kw_reti,      69, no_base, 0x01,      nullptr},
    /* 54 WAIT      */ {kw_wait,      69, no_base, 0xEF,      nullptr},
    /* 55 NOP       */ {kw_nop,       69, no_base, 0x00,      nullptr},
    /* 56 TCP       */ {kw_tcp,       69, no_base, 0xCE,      nullptr},
    /* 57 HALT      */ {kw_halt,      69, no_base, 0xDE,      nullptr},
    /* 58 OFF       */ {kw_off,       69, no_base, 0xDF,      nullptr},
    /* 59 IR        */ {kw_ir,        69, no_base, 0xFE,      nullptr},
    /* 60 RESET     */ {kw_reset,     69, no_base, 0xFF,      nullptr},
    /* 61 SC        */ {kw_sc,        69, no_base, 0x97,      nullptr},
    /* 62 RC        */ {kw_rc,        69, no_base, 0x9F,      nullptr},
    /* 63 END       */ {kw_end,       69, no_base, no_single, do_end},
    /* 64 ORG       */ {kw_org,       60, no_base, no_single, do_org},
    /* 65 EQU       */ {kw_equ,       60, no_base, no_single, do_equ},
    /* 66 LOCAL     */ {kw_local,     69, no_base, no_single, do_local},
    /* 67 ENDL      */ {kw_endl,      69, no_base, no_single, do_endl},
    /* 68 DB        */ {kw_db,        68, 0x00,    no_single, nullptr},
    /* 69 DM        */ {kw_dm,        68, 0x00,    no_single, nullptr},
    /* 70 PRE       */ {kw_pre,       68, 0x01,    no_single, nullptr},
    /* 71 DW        */ {kw_dw,        68, 0x02,    no_single, nullptr},
    /* 72 DP        */ {kw_dp,        68, 0x04,    no_single, nullptr},
    /* 73 DS        */ {kw_ds,        60, no_base, no_single, do_ds},
    /* 74 PRE_ON    */ {kw_pre_on,    69, no_base, no_single, do_pre_on},
    /* 75 PRE_OFF   */ {kw_pre_off,   69, no_base, no_single, do_pre_off},
    /* 76 INCLUDE   */ {kw_include,   60, no_base, no_single, do_include},
    /* 77 PRE_PUSH  */ {kw_pre_push,  69, no_base, no_single, do_pre_push},
    /* 78 PRE_POP   */ {kw_pre_pop,   69, no_base, no_single, do_pre_pop},
    /* 79 ADDB      */ {kw_addb,      70, 0x40,    no_single, nullptr},
    /* 80 ADDW      */ {kw_addw,      71, 0x40,    no_single, nullptr},
    /* 81 ADDP      */ {kw_addp,      72, 0x40,    no_single, nullptr},
    /* 82 SUBB      */ {kw_subb,      70, 0x48,    no_single, nullptr},
    /* 83 SUBW      */ {kw_subw,      71, 0x48,    no_single, nullptr},
    /* 84 SUBP      */ {kw_subp,      72, 0x48,    no_single, nullptr},
    /* 85 SCOPE_ON  */ {kw_scope_on,  69, no_base, no_single, do_scope_on},
    /* 86 SCOPE_OFF */ {kw_scope_off, 69, no_base, no_single, do_scope_off},
    /* 87 MACRO     */ {kw_macro,     60, no_base, no_single, define_macro},
    /* 88 ENDM      */ {kw_endm,      60, no_base, no_single, endm_outside_macro},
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
// check that nothing follows: class 69, and no action of their own.
constexpr bool singles_are_class_69()
{
    int count = 0;
    for (const DispatchRow& row : dispatch_table) {
        if (row.single == no_single)
            continue;
        if (row.cls != 69 || row.action != nullptr)
            return false;
        ++count;
    }
    return count == 12;
}
static_assert(singles_are_class_69());

constexpr uint8_t not_a_keyword = 255;

}  // namespace

uint8_t emit_single(uint8_t b)
{
    emit_byte(b);
    return 69;
}

uint8_t statement_class(const char* op)
{
    return keyword_class(keyword_id(op));
}

uint8_t keyword_class(int id)
{
    if (id < 0 || id >= keyword_count)
        return not_a_keyword;
    // A copy: the row stays in registers across the action's call.
    const DispatchRow row = dispatch_table[id];
    if (row.base != no_base)
        base_opcode = static_cast<uint8_t>(row.base);
    if (row.single != no_single)
        return emit_single(static_cast<uint8_t>(row.single));
    if (row.action != nullptr)
        row.action();
    return row.cls;
}

void run_class(uint8_t cls)
{
    switch (cls) {
    case 0: case 1: case 2: case 3: case 7:
        line_err = encode_mv(cls, col);
        break;
    case 8:
        line_err = encode_alu(6, 0xC0, col);
        break;
    case 9: case 10: case 11:
        line_err = encode_alu(5, static_cast<uint8_t>(cls + 0xB8), col);
        break;
    case 16: line_err = encode_alu(1, base_opcode, col); break;
    case 17: line_err = encode_alu(2, base_opcode, col); break;
    case 20: line_err = encode_alu(3, base_opcode, col); break;
    case 22: line_err = encode_alu(4, base_opcode, col); break;
    case 30: case 31: case 32:
        line_err = encode_alu(static_cast<uint8_t>(cls - 23), 0, col);
        break;
    case 59:
        line_err = encode_one_operand(18, 0);
        break;
    case 60:
        break;
    case 61: case 63: case 65: case 67:
        line_err = encode_one_operand(17, static_cast<uint8_t>(cls - 61));
        break;
    case 68:
        data_list();
        break;
    case 69:
        no_operand_check();
        break;
    case 70: case 71: case 72:
        line_err = encode_alu(static_cast<uint8_t>(cls - 60), base_opcode, col);
        break;
    default:
        if (cls >= 41 && cls <= 56)
            line_err = encode_one_operand(static_cast<uint8_t>(cls - 40), base_opcode);
        else
            line_err = ErrorCode::undefined_instruction;
        break;
    }
}

void dispatch_statement(const char* op) { run_class(statement_class(op)); }
void dispatch_keyword(int id) { run_class(keyword_class(id)); }

void no_operand_check()
{
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    if (line[col - 1] == ',' || length != 0)
        line_err = ErrorCode::bad_separator;
}
