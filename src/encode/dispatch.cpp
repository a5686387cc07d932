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
//   cls     the InstructionClass that run_class acts on
//   base    what base_opcode is set to (for data directives: the width code)
//   single  the opcode of an instruction without operands
//   action  the directive's action, run before run_class
struct DispatchRow {
    uint8_t cls;
    int16_t base;
    int16_t single;
    void (*action)();
};

void endm_outside_macro() { line_err = ErrorCode::endm_without_macro; }

constexpr DispatchRow dispatch_table[] = {
    //        cls  base     single     action
    /*  0 MV        */ {0, no_base, no_single, nullptr},
    /*  1 MVW       */ {1, no_base, no_single, nullptr},
    /*  2 MVP       */ {2, no_base, no_single, nullptr},
    /*  3 MVL       */ {3, no_base, no_single, nullptr},
    /*  4 MVLD      */ {7, no_base, no_single, nullptr},
    /*  5 EX        */ {8, no_base, no_single, nullptr},
    /*  6 EXW       */ {9, no_base, no_single, nullptr},
    /*  7 EXP       */ {10, no_base, no_single, nullptr},
    /*  8 EXL       */ {11, no_base, no_single, nullptr},
    /*  9 SWAP      */ {41, 0xEE, no_single, nullptr},
    /* 10 ADD       */ {16, 0x40, no_single, nullptr},
    /* 11 SUB       */ {16, 0x48, no_single, nullptr},
    /* 12 ADC       */ {16, 0x50, no_single, nullptr},
    /* 13 SBC       */ {16, 0x58, no_single, nullptr},
    /* 14 AND       */ {17, 0x70, no_single, nullptr},
    /* 15 OR        */ {17, 0x78, no_single, nullptr},
    /* 16 XOR       */ {17, 0x68, no_single, nullptr},
    /* 17 CMP       */ {20, 0x60, no_single, nullptr},
    /* 18 TEST      */ {20, 0x64, no_single, nullptr},
    /* 19 ADCL      */ {22, 0x50, no_single, nullptr},
    /* 20 SBCL      */ {22, 0x58, no_single, nullptr},
    /* 21 DADL      */ {22, 0xC0, no_single, nullptr},
    /* 22 DSBL      */ {22, 0xD0, no_single, nullptr},
    /* 23 INC       */ {42, 0x6C, no_single, nullptr},
    /* 24 DEC       */ {42, 0x7C, no_single, nullptr},
    /* 25 ROR       */ {43, 0xE4, no_single, nullptr},
    /* 26 ROL       */ {43, 0xE6, no_single, nullptr},
    /* 27 SHR       */ {43, 0xF4, no_single, nullptr},
    /* 28 SHL       */ {43, 0xF6, no_single, nullptr},
    /* 29 DSRL      */ {44, 0xFB, no_single, nullptr},
    /* 30 DSLL      */ {44, 0xEB, no_single, nullptr},
    /* 31 PMDF      */ {30, no_base, no_single, nullptr},
    /* 32 CMPW      */ {31, no_base, no_single, nullptr},
    /* 33 CMPP      */ {32, no_base, no_single, nullptr},
    /* 34 JP        */ {45, no_base, no_single, nullptr},
    /* 35 JPF       */ {46, no_base, no_single, nullptr},
    /* 36 JPZ       */ {47, no_base, no_single, nullptr},
    /* 37 JPNZ      */ {48, no_base, no_single, nullptr},
    /* 38 JPC       */ {49, no_base, no_single, nullptr},
    /* 39 JPNC      */ {50, no_base, no_single, nullptr},
    /* 40 CALL      */ {51, no_base, no_single, nullptr},
    /* 41 CALLF     */ {52, no_base, no_single, nullptr},
    /* 42 PUSHS     */ {53, no_base, no_single, nullptr},
    /* 43 PUSHU     */ {54, no_base, no_single, nullptr},
    /* 44 POPS      */ {55, no_base, no_single, nullptr},
    /* 45 POPU      */ {56, no_base, no_single, nullptr},
    /* 46 JR        */ {59, no_base, no_single, nullptr},
    /* 47 JRZ       */ {61, no_base, no_single, nullptr},
    /* 48 JRNZ      */ {63, no_base, no_single, nullptr},
    /* 49 JRC       */ {65, no_base, no_single, nullptr},
    /* 50 JRNC      */ {67, no_base, no_single, nullptr},
    /* 51 RET       */ {69, no_base, 0x06, nullptr},
    /* 52 RETF      */ {69, no_base, 0x07, nullptr},
    /* 53 RETI      */ {69, no_base, 0x01, nullptr},
    /* 54 WAIT      */ {69, no_base, 0xEF, nullptr},
    /* 55 NOP       */ {69, no_base, 0x00, nullptr},
    /* 56 TCP       */ {69, no_base, 0xCE, nullptr},
    /* 57 HALT      */ {69, no_base, 0xDE, nullptr},
    /* 58 OFF       */ {69, no_base, 0xDF, nullptr},
    /* 59 IR        */ {69, no_base, 0xFE, nullptr},
    /* 60 RESET     */ {69, no_base, 0xFF, nullptr},
    /* 61 SC        */ {69, no_base, 0x97, nullptr},
    /* 62 RC        */ {69, no_base, 0x9F, nullptr},
    /* 63 END       */ {69, no_base, no_single, do_end},
    /* 64 ORG       */ {60, no_base, no_single, do_org},
    /* 65 EQU       */ {60, no_base, no_single, do_equ},
    /* 66 LOCAL     */ {69, no_base, no_single, do_local},
    /* 67 ENDL      */ {69, no_base, no_single, do_endl},
    /* 68 DB        */ {68, 0x00, no_single, nullptr},
    /* 69 DM        */ {68, 0x00, no_single, nullptr},
    /* 70 PRE       */ {68, 0x01, no_single, nullptr},
    /* 71 DW        */ {68, 0x02, no_single, nullptr},
    /* 72 DP        */ {68, 0x04, no_single, nullptr},
    /* 73 DS        */ {60, no_base, no_single, do_ds},
    /* 74 PRE_ON    */ {69, no_base, no_single, do_pre_on},
    /* 75 PRE_OFF   */ {69, no_base, no_single, do_pre_off},
    /* 76 INCLUDE   */ {60, no_base, no_single, do_include},
    /* 77 PRE_PUSH  */ {69, no_base, no_single, do_pre_push},
    /* 78 PRE_POP   */ {69, no_base, no_single, do_pre_pop},
    /* 79 ADDB      */ {70, 0x40, no_single, nullptr},
    /* 80 ADDW      */ {71, 0x40, no_single, nullptr},
    /* 81 ADDP      */ {72, 0x40, no_single, nullptr},
    /* 82 SUBB      */ {70, 0x48, no_single, nullptr},
    /* 83 SUBW      */ {71, 0x48, no_single, nullptr},
    /* 84 SUBP      */ {72, 0x48, no_single, nullptr},
    /* 85 SCOPE_ON  */ {69, no_base, no_single, do_scope_on},
    /* 86 SCOPE_OFF */ {69, no_base, no_single, do_scope_off},
    /* 87 MACRO     */ {60, no_base, no_single, define_macro},
    /* 88 ENDM      */ {60, no_base, no_single, endm_outside_macro},
};
static_assert(sizeof dispatch_table / sizeof dispatch_table[0] == keyword_count);

constexpr uint8_t not_a_keyword = 255;

}  // namespace

uint8_t emit_single(uint8_t b)
{
    emit_byte(b);
    return 69;
}

uint8_t statement_class(const char* op)
{
    int id = op[0] == 'M' && op[1] == 'V' && op[2] == '\0' ? kw_mv : keyword_id(op);
    if (id < 0 || id >= keyword_count)
        return not_a_keyword;
    const DispatchRow& row = dispatch_table[id];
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

void no_operand_check()
{
    char field[line_buffer_size];
    next_field_upper(col, field);
    trim(field);
    if (line[col - 1] == ',' || field[0] != '\0')
        line_err = ErrorCode::bad_separator;
}
