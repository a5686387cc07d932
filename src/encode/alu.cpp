// The two-operand arithmetic and logic encoder: ADD to SBC, AND, OR, XOR,
// CMP, TEST, the multi-byte ADCL to DSBL, the exchanges EX to EXL, PMDF,
// CMPW, CMPP and the register-width forms ADDB to SUBP.
#include "encode/encoders.h"

namespace {

constexpr int16_t no_form = -1;

// The bytes after the opcode.
enum class Tail : uint8_t {
    none,
    second_byte,          // i0 or n of the second operand
    first_byte,           // m or n of the first operand
    first_then_second,    // m, then i0 or n
    address_then_second,  // l m h of the first operand, then i0
    register_pair,        // r × 16 + r'
    second_then_first,    // r', then m
};

// One form: the shapes of its two operands (an operand fits when it has
// any of them; the register ranges are part of the shapes), the modes
// handed to select_prebyte and the bytes after the opcode. Form 7 takes
// its opcode from the width of its first register, so it has a row for
// each width.
struct AluForm {
    uint32_t first;
    uint32_t second;
    PrebyteArgs prebyte;
    Tail tail;
};

using namespace shape;
using P = PrebyteArgs;
using T = Tail;

enum FormColumn {
    f1_a_n,
    f2_m_n,
    f3_lmn_n,
    f4_n_a,
    f5_a_n,
    f6_m_n,
    f7_byte,
    f7_word,
    f7_wide,
    f8_r_r,
    f9_a_b,
    f10_r_r,
    f11_m_r,
    form_columns
};

constexpr AluForm alu_forms[] = {
    //                     first    second  prebyte    tail
    // clang-format off
    /*  1 A,n          */ {only_a,  value,  P::none,   T::second_byte},
    /*  2 (m),n        */ {iram,    value,  P::first,  T::first_then_second},
    /*  3 [lmn],n      */ {address, value,  P::none,   T::address_then_second},
    /*  4 (n),A        */ {iram,    only_a, P::first,  T::first_byte},
    /*  5 A,(n)        */ {only_a,  iram,   P::second, T::second_byte},
    /*  6 (m),(n)      */ {iram,    iram,   P::both,   T::first_then_second},
    /*  7 r,r' A, IL   */ {a_il,    a_to_s, P::none,   T::register_pair},
    /*  7 r,r' BA, I   */ {ba_i,    a_to_s, P::none,   T::register_pair},
    /*  7 r,r' X to S  */ {x_to_s,  a_to_s, P::none,   T::register_pair},
    /*  8 r,r'         */ {a_to_s,  a_to_s, P::none,   T::register_pair},
    /*  9 A,B          */ {only_a,  only_b, P::none,   T::none},
    /* 10 r,r'         */ {a_to_s,  a_to_s, P::none,   T::register_pair},
    /* 11 (m),r'       */ {iram,    a_to_s, P::first,  T::second_then_first},
    // clang-format on
};
static_assert(sizeof alu_forms / sizeof alu_forms[0] == form_columns);

// One row per mnemonic, found by the group and base that dispatch passes:
// its opcode in each row of alu_forms (form 7 by the width of its first
// register: 8, 16 or 20 bits), or no_form.
struct AluMnemonic {
    AluGroup group;
    uint8_t base;
    int16_t op[form_columns];
};

constexpr int16_t no = no_form;
using G = AluGroup;

constexpr AluMnemonic alu_mnemonics[] = {
    //          group             base   1     2     3     4     5     6     7/8   7/16  7/20  8     9     10    11
    // clang-format off
    /* ADD  */ {G::add_sub,       0x40, {0x40, 0x41, no,   0x43, 0x42, no,   0x46, 0x44, 0x45, no,   no,   no,   no}},
    /* SUB  */ {G::add_sub,       0x48, {0x48, 0x49, no,   0x4B, 0x4A, no,   0x4E, 0x4C, 0x4D, no,   no,   no,   no}},
    /* ADC  */ {G::add_sub,       0x50, {0x50, 0x51, no,   0x53, 0x52, no,   no,   no,   no,   no,   no,   no,   no}},
    /* SBC  */ {G::add_sub,       0x58, {0x58, 0x59, no,   0x5B, 0x5A, no,   no,   no,   no,   no,   no,   no,   no}},
    /* AND  */ {G::logic,         0x70, {0x70, 0x71, 0x72, 0x73, 0x77, 0x76, no,   no,   no,   no,   no,   no,   no}},
    /* OR   */ {G::logic,         0x78, {0x78, 0x79, 0x7A, 0x7B, 0x7F, 0x7E, no,   no,   no,   no,   no,   no,   no}},
    /* XOR  */ {G::logic,         0x68, {0x68, 0x69, 0x6A, 0x6B, 0x6F, 0x6E, no,   no,   no,   no,   no,   no,   no}},
    /* CMP  */ {G::compare,       0x60, {0x60, 0x61, 0x62, 0x63, no,   0xB7, no,   no,   no,   no,   no,   no,   no}},
    /* TEST */ {G::compare,       0x64, {0x64, 0x65, 0x66, 0x67, no,   no,   no,   no,   no,   no,   no,   no,   no}},
    /* ADCL */ {G::multi_byte,    0x50, {no,   no,   no,   0x55, no,   0x54, no,   no,   no,   no,   no,   no,   no}},
    /* SBCL */ {G::multi_byte,    0x58, {no,   no,   no,   0x5D, no,   0x5C, no,   no,   no,   no,   no,   no,   no}},
    /* DADL */ {G::multi_byte,    0xC0, {no,   no,   no,   0xC5, no,   0xC4, no,   no,   no,   no,   no,   no,   no}},
    /* DSBL */ {G::multi_byte,    0xD0, {no,   no,   no,   0xD5, no,   0xD4, no,   no,   no,   no,   no,   no,   no}},
    /* EXW  */ {G::exchange_wide, 0xC1, {no,   no,   no,   no,   no,   0xC1, no,   no,   no,   no,   no,   no,   no}},
    /* EXP  */ {G::exchange_wide, 0xC2, {no,   no,   no,   no,   no,   0xC2, no,   no,   no,   no,   no,   no,   no}},
    /* EXL  */ {G::exchange_wide, 0xC3, {no,   no,   no,   no,   no,   0xC3, no,   no,   no,   no,   no,   no,   no}},
    /* EX   */ {G::exchange,      0xC0, {no,   no,   no,   no,   no,   0xC0, no,   no,   no,   no,   0xDD, 0xED, no}},
    /* PMDF */ {G::pmdf,          0x00, {no,   0x47, no,   0x57, no,   no,   no,   no,   no,   no,   no,   no,   no}},
    /* CMPW */ {G::cmpw,          0x00, {no,   no,   no,   no,   no,   0xC6, no,   no,   no,   no,   no,   no,   0xD6}},
    /* CMPP */ {G::cmpp,          0x00, {no,   no,   no,   no,   no,   0xC7, no,   no,   no,   no,   no,   no,   0xD7}},
    /* ADDB */ {G::add_sub_byte,  0x40, {no,   no,   no,   no,   no,   no,   no,   no,   no,   0x46, no,   no,   no}},
    /* SUBB */ {G::add_sub_byte,  0x48, {no,   no,   no,   no,   no,   no,   no,   no,   no,   0x4E, no,   no,   no}},
    /* ADDW */ {G::add_sub_word,  0x40, {no,   no,   no,   no,   no,   no,   no,   no,   no,   0x44, no,   no,   no}},
    /* SUBW */ {G::add_sub_word,  0x48, {no,   no,   no,   no,   no,   no,   no,   no,   no,   0x4C, no,   no,   no}},
    /* ADDP */ {G::add_sub_wide,  0x40, {no,   no,   no,   no,   no,   no,   no,   no,   no,   0x45, no,   no,   no}},
    /* SUBP */ {G::add_sub_wide,  0x48, {no,   no,   no,   no,   no,   no,   no,   no,   no,   0x4D, no,   no,   no}},
    // clang-format on
};
constexpr int mnemonic_count = sizeof alu_mnemonics / sizeof alu_mnemonics[0];
static_assert(mnemonic_count == 26);

// The rows of a group stand together, in group order, and no two rows
// share a group and a base: a mnemonic is looked for among the rows of
// its group alone.
constexpr int group_limit = static_cast<int>(AluGroup::add_sub_wide) + 1;  // groups 1 to 12
constexpr int number(AluGroup g) { return static_cast<int>(g); }
constexpr bool rows_grouped()
{
    for (int i = 0; i < mnemonic_count; ++i) {
        if (number(alu_mnemonics[i].group) < 1 || number(alu_mnemonics[i].group) >= group_limit)
            return false;
        if (i > 0 && alu_mnemonics[i].group < alu_mnemonics[i - 1].group)
            return false;
        for (int j = 0; j < i; ++j)
            if (alu_mnemonics[j].group == alu_mnemonics[i].group && alu_mnemonics[j].base == alu_mnemonics[i].base)
                return false;
    }
    return true;
}
static_assert(rows_grouped());

// The index of the first row of each group, and past the last for a group
// without rows.
constexpr auto make_group_starts()
{
    struct Table {
        uint8_t of[group_limit + 1];
    } t{};
    for (int g = 0; g <= group_limit; ++g) {
        int i = 0;
        while (i < mnemonic_count && number(alu_mnemonics[i].group) < g)
            ++i;
        t.of[g] = static_cast<uint8_t>(i);
    }
    return t;
}
constexpr auto group_starts = make_group_starts();

// The row of the mnemonic of group and base, or none.
const AluMnemonic* find_mnemonic(AluGroup group, uint8_t base)
{
    int g = number(group);
    if (g >= group_limit)
        return nullptr;
    for (int i = group_starts.of[g]; i < group_starts.of[g + 1]; ++i)
        if (alu_mnemonics[i].base == base)
            return &alu_mnemonics[i];
    return nullptr;
}

// The opcodes of the first groups are their base plus a fixed offset per
// form: A,n base; (m),n base + 1; (n),A base + 3 (base + 5 for ADCL to
// DSBL); A,(n) base + 2 for ADD to SBC and base + 7 for AND, OR, XOR.
constexpr bool offsets_hold()
{
    for (const AluMnemonic& m : alu_mnemonics) {
        if (m.group <= G::compare && (m.op[f1_a_n] != m.base || m.op[f2_m_n] != m.base + 1 || m.op[f4_n_a] != m.base + 3))
            return false;
        if (m.group == G::multi_byte && (m.op[f4_n_a] != m.base + 5 || m.op[f6_m_n] != m.base + 4))
            return false;
        if (m.group == G::add_sub && m.op[f5_a_n] != m.base + 2)
            return false;
        if (m.group == G::logic && (m.op[f5_a_n] != m.base + 7 || m.op[f6_m_n] != m.base + 6))
            return false;
    }
    return true;
}
static_assert(offsets_hold());

// With -X: the value or absolute address that the tail puts in a place
// too small for it.
[[gnu::cold]] void check_tail_places(StatementBytes& out, Tail tail, const OperandInfo& first, const OperandInfo& second)
{
    switch (tail) {
    case Tail::second_byte: check_place(out, second, 8); break;
    case Tail::first_byte:
    case Tail::second_then_first: check_place(out, first, 8); break;
    case Tail::first_then_second:
        check_place(out, first, 8);
        check_place(out, second, 8);
        break;
    case Tail::address_then_second:
        check_place(out, first, place_bits(4));
        check_place(out, second, 8);
        break;
    default: break;
    }
}

void put_tail(StatementBytes& out, Tail tail, const OperandInfo& first, const OperandInfo& second)
{
    switch (tail) {
    case Tail::none: break;
    case Tail::second_byte: put_byte(out, second.b0); break;
    case Tail::first_byte: put_byte(out, first.b0); break;
    case Tail::first_then_second:
        put_byte(out, first.b0);
        put_byte(out, second.b0);
        break;
    case Tail::address_then_second:
        put_bytes(out, 4, first.b0, first.b1, first.b2);
        put_byte(out, second.b0);
        break;
    case Tail::register_pair: put_byte(out, first.sub * 16 + second.sub); break;
    case Tail::second_then_first:
        put_byte(out, second.sub);
        put_byte(out, first.b0);
        break;
    }
}

}  // namespace

ErrorCode encode_alu(AluGroup group, uint8_t base, int& col)
{
    OperandInfo first{}, second{};
    if (ErrorCode e = read_operand_pair(col, first, second); e != ErrorCode::none)
        return e;
    StatementBytes out{};
    return finish_statement(alu_bytes(group, base, first, second, current_context(), out), out);
}

ErrorCode alu_bytes(AluGroup group, uint8_t base, const OperandInfo& first, const OperandInfo& second, const EncodeContext& context, StatementBytes& out)
{
    const AluMnemonic* mnemonic = find_mnemonic(group, base);
    if (mnemonic == nullptr)
        return ErrorCode::undefined_instruction;

    uint32_t first_shape = operand_shape(first);
    uint32_t second_shape = operand_shape(second);
    for (int i = 0; i < form_columns; ++i) {
        const AluForm& form = alu_forms[i];
        if (mnemonic->op[i] == no_form || (form.first & first_shape) == 0 || (form.second & second_shape) == 0)
            continue;
        uint8_t prebyte = 0;
        if (prebyte_of(form.prebyte, first, second, context, out, prebyte) != 0)
            return ErrorCode::prebyte;
        if (prebyte != 0) {
            put_byte(out, prebyte);
            out.own_prebyte = true;
        }
        put_byte(out, mnemonic->op[i]);
        put_tail(out, form.tail, first, second);
        if (context.extra_warnings)
            check_tail_places(out, form.tail, first, second);
        return ErrorCode::none;
    }
    return ErrorCode::undefined_instruction;
}
