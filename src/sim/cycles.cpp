// The states of each instruction, by the table of the CPU's manual. A
// conditional jump is given its states when the condition fails; the
// executor adds the one more that a taken jump costs, and the states per
// unit of I of the block instructions and WAIT. A prebyte adds nothing:
// the table gives no states for it. HALT, OFF, IR and RESET, which the
// table leaves out, count 1.
#include "sim/cpu.h"

#include "source/source.h"

namespace {

// By the width of the data (1, 2, 3 bytes): index width - 1.
struct ByWidth {
    uint8_t w[3];
};

uint8_t pick(ByWidth t, int width) { return t.w[width - 1]; }

bool is_reg(const SimOperand& o) { return o.kind == kind_register; }
bool is_int(const SimOperand& o) { return o.kind == kind_internal; }
bool is_ext(const SimOperand& o) { return o.kind == kind_external; }
bool is_value(const SimOperand& o) { return o.kind == kind_value; }

// The states of a register moved from or to external memory, by the
// operand's mode; load A and IL differ by one state in some modes.
uint8_t register_memory(const SimOperand& r, const SimOperand& mem, bool load)
{
    int w = register_width(r.sub);
    bool il = r.sub == reg_il;
    switch (mem.sub) {
    case em_abs: return pick(load ? ByWidth{{6, 7, 8}} : ByWidth{{5, 6, 7}}, w);
    case em_p: return load ? (w == 1 ? (il ? 5 : 4) : w == 2 ? 5
                                                             : 6)
                           : pick({{4, 5, 6}}, w);
    case em_p_inc: return load ? (w == 1 ? (il ? 5 : 4) : w == 2 ? 5
                                                                 : 7)
                               : pick({{4, 5, 7}}, w);
    case em_p_dec: return load ? (w == 1 ? (il ? 6 : 5) : w == 2 ? 6
                                                                 : 8)
                               : pick({{5, 6, 8}}, w);
    case em_p_plus_d:
    case em_p_minus_d: return load ? (w == 1 ? (il ? 7 : 6) : w == 2 ? 7
                                                                     : 8)
                                   : pick({{6, 7, 8}}, w);
    case em_cell: return load ? (w == 1 ? (il ? 10 : 9) : w == 2 ? 10
                                                                 : 11)
                              : pick({{9, 10, 11}}, w);
    default: return load ? (w == 1 ? (il ? 12 : 11) : w == 2 ? 12
                                                             : 13)
                         : pick({{11, 12, 13}}, w);
    }
}

uint8_t move_states(const SimInstruction& in, int width)
{
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    if (is_reg(a) && is_reg(b))
        return a.sub == reg_b || b.sub == reg_b ? 1 : 2;  // MV A,B and MV B,A; MV r,r'
    if (is_reg(a) && is_value(b)) {
        int w = register_width(a.sub);
        return w == 1 ? (a.sub == reg_il ? 3 : 2) : w == 2 ? 3
                                                           : 4;
    }
    if (is_reg(a) && is_int(b)) {
        int w = register_width(a.sub);
        return w == 1 ? (a.sub == reg_il ? 4 : 3) : w == 2 ? 4
                                                           : 5;
    }
    if (is_int(a) && is_reg(b))
        return pick({{3, 4, 5}}, register_width(b.sub));
    if (is_reg(a) && is_ext(b))
        return register_memory(a, b, true);
    if (is_ext(a) && is_reg(b))
        return register_memory(b, a, false);
    if (is_int(a) && is_int(b))
        return pick({{6, 8, 10}}, width);
    if (is_int(a) && is_value(b))
        return pick({{3, 4, 5}}, width);
    const SimOperand& mem = is_ext(a) ? a : b;
    if (mem.sub == em_abs)
        return pick({{7, 8, 9}}, width);
    if (mem.sub == em_cell)
        return pick({{11, 12, 13}}, width);
    if (mem.sub >= em_cell)
        return pick({{13, 14, 15}}, width);
    return pick({{6, 7, 8}}, width);
}

uint8_t block_move_states(const SimInstruction& in)
{
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    if (is_int(a) && is_int(b))
        return 5;
    const SimOperand& mem = is_ext(a) ? a : b;
    switch (mem.sub) {
    case em_abs: return 6;
    case em_p_inc: return is_ext(b) ? 7 : 5;
    case em_p_dec: return 7;
    case em_cell: return 10;
    case em_cell_plus_d:
    case em_cell_minus_d: return 12;
    default: return 5;
    }
}

// ADD, SUB, ADC, SBC, AND, OR, XOR, CMP, TEST by their operands.
uint8_t alu_states(const SimInstruction& in)
{
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    if (is_reg(a) && is_reg(b)) {
        uint8_t form = in.opcode & 7;
        return form == 6 ? 3 : form == 4 ? 5
                                         : 7;
    }
    if (is_reg(a) && is_value(b))
        return 3;
    if (is_ext(a))
        return in.keyword == kw_and || in.keyword == kw_or || in.keyword == kw_xor ? 7 : 6;
    if (is_int(a) && is_int(b))
        return 6;
    return 4;
}

}  // namespace

void set_cycles(SimInstruction& in)
{
    const SimOperand& a = in.op[0];
    const SimOperand& b = in.op[1];
    in.per_count = 0;
    uint8_t states = 1;
    switch (in.keyword) {
    case kw_mv: states = move_states(in, 1); break;
    case kw_mvw: states = move_states(in, 2); break;
    case kw_mvp: states = move_states(in, 3); break;
    case kw_pushs:
    case kw_pops:
        if (a.sub == reg_f) {
            states = in.keyword == kw_pushs ? 3 : 2;
        } else {
            // MV [--S],r and MV r,[S++].
            SimOperand s{kind_external, in.keyword == kw_pushs ? uint8_t{em_p_dec} : uint8_t{em_p_inc}, reg_s, 0, 0};
            states = register_memory(a, s, in.keyword == kw_pops);
        }
        break;
    case kw_mvl:
    case kw_mvld:
        states = block_move_states(in);
        in.per_count = 2;
        break;
    case kw_ex:
        states = is_reg(a) ? (a.sub == reg_a && b.sub == reg_b ? 3 : 4) : 7;
        break;
    case kw_exw: states = 10; break;
    case kw_exp: states = 13; break;
    case kw_exl:
        states = 5;
        in.per_count = 3;
        break;
    case kw_swap: states = 3; break;
    case kw_add:
    case kw_sub:
    case kw_adc:
    case kw_sbc:
    case kw_addb:
    case kw_addw:
    case kw_addp:
    case kw_subb:
    case kw_subw:
    case kw_subp:
    case kw_and:
    case kw_or:
    case kw_xor:
    case kw_cmp:
    case kw_test: states = alu_states(in); break;
    case kw_adcl:
    case kw_sbcl:
    case kw_dadl:
    case kw_dsbl:
        states = is_reg(b) ? 4 : 5;
        in.per_count = is_reg(b) ? 1 : 2;
        break;
    case kw_pmdf: states = 4; break;
    case kw_cmpw: states = is_reg(b) ? 7 : 8; break;
    case kw_cmpp: states = is_reg(b) ? 9 : 10; break;
    case kw_inc:
    case kw_dec: states = 3; break;
    case kw_ror:
    case kw_rol:
    case kw_shr:
    case kw_shl: states = is_reg(a) ? 2 : 3; break;
    case kw_dsll:
    case kw_dsrl:
        states = 4;
        in.per_count = 1;
        break;
    case kw_jp: states = is_int(a) ? 6 : 4; break;
    case kw_jpf: states = 5; break;
    case kw_jpz:
    case kw_jpnz:
    case kw_jpc:
    case kw_jpnc: states = 3; break;
    case kw_jr: states = 3; break;
    case kw_jrz:
    case kw_jrnz:
    case kw_jrc:
    case kw_jrnc: states = 2; break;
    case kw_call: states = 6; break;
    case kw_callf: states = 8; break;
    case kw_ret: states = 4; break;
    case kw_retf: states = 5; break;
    case kw_reti: states = 7; break;
    case kw_pushu: {
        int w = a.sub == reg_f || a.sub == reg_imr ? 1 : register_width(a.sub);
        states = static_cast<uint8_t>(w + 2);
        break;
    }
    case kw_popu: {
        if (a.sub == reg_f || a.sub == reg_imr || a.sub == reg_a)
            states = 2;
        else
            states = a.sub == reg_il ? 3 : static_cast<uint8_t>(register_width(a.sub) + 1);
        break;
    }
    case kw_wait:
        states = 1;
        in.per_count = 1;
        break;
    default: states = 1; break;  // NOP, SC, RC, TCL; HALT, OFF, IR, RESET
    }
    in.cycles = states;
}
