// The single-operand encoder: SWAP, INC, DEC, the rotates and shifts, the
// digit shifts, the absolute jumps and calls, the stack instructions and
// the relative branches.
#include <cstdint>

#include "encode/encoders.h"
#include "source/source.h"

namespace {

// How a form's opcode is made.
enum class Opcode : uint8_t {
    argument_plus,        // the argument from dispatch plus value
    fixed,                // value
    fixed_plus_register,  // value plus the register code
};

// Where a form's prebyte comes from.
enum class Prebyte : uint8_t {
    none,
    operand,   // select_prebyte of the operand's internal mode
    absolute,  // 30h, always: the IMR cell is addressed as an absolute (n)
};

// The bytes after the opcode. PUSHS and POPS borrow the bytes of the MV
// family: PUSHS r is MV [--S],r and POPS r is MV r,[S++]; PUSHS IMR is
// MV [--S],(0FBH) and POPS IMR is MV (0FBH),[S++].
enum class Tail : uint8_t {
    none,
    address_byte,   // n
    register_code,  // r
    word,           // i0 i1
    address,        // i0 i1 i2
    push_s,         // [--S]
    pop_s,          // [S++]
    push_s_imr,     // [--S], then the IMR cell
    pop_s_imr,      // [S++], then the IMR cell
    branch,         // the displacement of a relative branch
};

constexpr uint8_t pre_decrement_s = 0x30 + reg_s;   // [--S]
constexpr uint8_t post_increment_s = 0x20 + reg_s;  // [S++]
// FBh is the internal-RAM cell in which the SC62015 keeps IMR.
constexpr uint8_t imr_cell = 0xFB;
constexpr uint8_t absolute_prebyte = 0x30;

constexpr uint32_t group(OneOperandGroup g) { return 1u << static_cast<int>(g); }
constexpr uint32_t group(int g) { return group(static_cast<OneOperandGroup>(g)); }

// One form: the groups that have it, the operand shapes that select it
// (any of them; register ranges are part of the shapes), the prebyte, the
// opcode and the bytes after it.
struct OneForm {
    uint32_t groups;
    uint32_t operand;
    Prebyte prebyte;
    Opcode how;
    uint8_t value;
    Tail tail;
};

using namespace shape;
using G = OneOperandGroup;
using P = Prebyte;
using H = Opcode;
using T = Tail;

constexpr OneForm one_forms[] = {
    //       groups                                         operand   prebyte      how                     value tail
    // clang-format off
    /* 1 */ {group(G::swap) | group(G::rotate_shift),        only_a,   P::none,     H::argument_plus,       0x00, T::none},
    /* 2 */ {group(G::inc_dec) | group(G::rotate_shift) | group(G::digit_shift), iram,     P::operand,  H::argument_plus,       0x01, T::address_byte},
    /* 2 */ {group(G::jp),                                   iram,     P::operand,  H::fixed,               0x10, T::address_byte},
    /* 3 */ {group(G::inc_dec),                              a_to_s,   P::none,     H::argument_plus,       0x00, T::register_code},
    /* 3 */ {group(G::jp),                                   a_to_s,   P::none,     H::fixed,               0x11, T::register_code},
    /* 4 */ {group(G::jp),                                   value,    P::none,     H::fixed,               0x02, T::word},            // JP
    /* 4 */ {group(G::jpz),                                  value,    P::none,     H::fixed,               0x14, T::word},            // JPZ
    /* 4 */ {group(G::jpnz),                                 value,    P::none,     H::fixed,               0x15, T::word},            // JPNZ
    /* 4 */ {group(G::jpc),                                  value,    P::none,     H::fixed,               0x16, T::word},            // JPC
    /* 4 */ {group(G::jpnc),                                 value,    P::none,     H::fixed,               0x17, T::word},            // JPNC
    /* 4 */ {group(G::call),                                 value,    P::none,     H::fixed,               0x04, T::word},            // CALL
    /* 5 */ {group(G::jpf),                                  value,    P::none,     H::fixed,               0x03, T::address},         // JPF
    /* 5 */ {group(G::callf),                                value,    P::none,     H::fixed,               0x05, T::address},         // CALLF
    /* 6 */ {group(G::pushu),                                a_to_y,   P::none,     H::fixed_plus_register, 0x28, T::none},            // PUSHU
    /* 6 */ {group(G::pushu),                                only_f,   P::none,     H::fixed,               0x2E, T::none},
    /* 6 */ {group(G::pushu),                                only_imr, P::none,     H::fixed,               0x2F, T::none},
    /* 6 */ {group(G::popu),                                 a_to_y,   P::none,     H::fixed_plus_register, 0x38, T::none},            // POPU
    /* 6 */ {group(G::popu),                                 only_f,   P::none,     H::fixed,               0x3E, T::none},
    /* 6 */ {group(G::popu),                                 only_imr, P::none,     H::fixed,               0x3F, T::none},
    /* 7 */ {group(G::pushs),                                only_f,   P::none,     H::fixed,               0x4F, T::none},            // PUSHS
    /* 7 */ {group(G::pushs),                                a_to_y,   P::none,     H::fixed_plus_register, 0xB0, T::push_s},
    /* 7 */ {group(G::pushs),                                only_imr, P::absolute, H::fixed,               0xE8, T::push_s_imr},
    /* 7 */ {group(G::pops),                                 only_f,   P::none,     H::fixed,               0x5F, T::none},            // POPS
    /* 7 */ {group(G::pops),                                 a_to_y,   P::none,     H::fixed_plus_register, 0x90, T::pop_s},
    /* 7 */ {group(G::pops),                                 only_imr, P::absolute, H::fixed,               0xE0, T::pop_s_imr},
    /* 8 */ {group(G::jr_condition),                         value,    P::none,     H::argument_plus,       0x18, T::branch},          // JRZ, JRNZ, JRC, JRNC
    /* 8 */ {group(G::jr),                                   value,    P::none,     H::fixed,               0x12, T::branch},          // JR
    // clang-format on
};

// Every group from 1 to 18 has at least one form.
constexpr bool every_group_has_a_form()
{
    for (int g = 1; g <= 18; ++g) {
        bool found = false;
        for (const OneForm& f : one_forms)
            found = found || (f.groups & group(g)) != 0;
        if (!found)
            return false;
    }
    return true;
}
static_assert(every_group_has_a_form());

// The forms of each group, in table order, so that an operand is matched
// against its group's few forms only.
constexpr int group_limit = static_cast<int>(OneOperandGroup::jr) + 1;  // groups 1 to 18
constexpr int max_forms_of_a_group = 6;
struct GroupForms {
    uint8_t count;
    uint8_t form[max_forms_of_a_group];
};

constexpr int form_count = sizeof one_forms / sizeof one_forms[0];

constexpr int forms_in_group(int g)
{
    int count = 0;
    for (const OneForm& f : one_forms)
        count += (f.groups & group(g)) != 0 ? 1 : 0;
    return count;
}

constexpr bool groups_fit()
{
    for (int g = 0; g < group_limit; ++g)
        if (forms_in_group(g) > max_forms_of_a_group)
            return false;
    for (const OneForm& f : one_forms)
        if ((f.groups >> group_limit) != 0)
            return false;
    return true;
}
static_assert(groups_fit(), "every group's forms fit its list, and no form names a group past the last");

constexpr auto make_group_forms()
{
    struct Table {
        GroupForms of[group_limit];
    } t{};
    for (int g = 0; g < group_limit; ++g)
        for (int i = 0; i < form_count; ++i)
            if ((one_forms[i].groups & group(g)) != 0)
                t.of[g].form[t.of[g].count++] = static_cast<uint8_t>(i);
    return t;
}
constexpr auto group_forms = make_group_forms();

// The first form of the group that the operand fits, or none.
const OneForm* find_form(OneOperandGroup group, uint32_t op_shape)
{
    int g = static_cast<int>(group);
    if (g >= group_limit)
        return nullptr;
    const GroupForms& forms = group_forms.of[g];
    for (int i = 0; i < forms.count; ++i) {
        const OneForm& f = one_forms[forms.form[i]];
        if ((f.operand & op_shape) != 0)
            return &f;
    }
    return nullptr;
}

// The relative displacement that a branch at the location counter needs to
// reach target, counted from the end of the two-byte instruction.
int64_t displacement(const OperandInfo& target, int32_t at)
{
    int64_t t = int64_t{target.b2} * 65536 + int64_t{target.b1} * 256 + target.b0;
    return t - (int64_t{at} + 2);
}

// With -X: the value that the tail puts in a place too small for it; the
// target of JP and CALL keeps the page of the instruction.
[[gnu::cold]] void check_tail_places(StatementBytes& out, Tail tail, const OperandInfo& op, int32_t at)
{
    switch (tail) {
    case Tail::address_byte: check_place(out, op, 8); break;
    case Tail::word:
        if (op.kind == kind_value && (op.value < 0 || op.value >> 16 != at >> 16)) {
            if (out.warning == ErrorCode::none)
                blame_value(op.value, 16);
            note_warning(out, ErrorCode::value_cut);
        }
        break;
    case Tail::address: check_place(out, op, place_bits(4)); break;
    default: break;
    }
}

// The branch bytes: in the code pass the forward opcode and d, or the
// backward opcode (forward + 1) and -d; before it two zero bytes, so that
// the branch takes its two bytes however far its target still is.
ErrorCode put_branch(StatementBytes& out, uint8_t forward, const OperandInfo& target, const EncodeContext& context)
{
    if (!context.code_pass) {
        put_bytes(out, 2, 0x00, 0x00, 0x00);
        return ErrorCode::none;
    }
    int64_t d = displacement(target, context.at);
    if (d >= 0 && d <= 255) {
        put_byte(out, forward);
        put_byte(out, static_cast<int>(d));
    } else if (d >= -255 && d <= -1) {
        put_byte(out, forward + 1);
        put_byte(out, static_cast<int>(-d));
    } else {
        return ErrorCode::branch_too_far;
    }
    return ErrorCode::none;
}

// With --bnida: the address a CALL or CALLF of the code pass reaches,
// for the list of functions. CALL stays in the 64K page of the
// instruction.
[[gnu::cold]] void note_call_target(OneOperandGroup group, const OperandInfo& op, ErrorCode e, int32_t at)
{
    if (pass != Pass::code || e != ErrorCode::none || op.kind != kind_value)
        return;
    uint32_t low = uint32_t{op.b1} << 8 | op.b0;
    uint32_t target = group == OneOperandGroup::call ? (static_cast<uint32_t>(at) & 0xF0000u) | low
                                                     : (uint32_t{op.b2} << 16 | low) & 0xFFFFFu;
    call_targets.push_back(target);
}

}  // namespace

ErrorCode encode_one_operand(OneOperandGroup group, uint8_t argument)
{
    char text[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, text);
    if (line[col - 1] == ',')
        return ErrorCode::bad_separator;
    OperandInfo op{};
    if (ErrorCode e = classify_operand(text, length, op); e != ErrorCode::none)
        return e;
    StatementBytes out{};
    int32_t at = loc;
    ErrorCode e = finish_statement(one_operand_bytes(group, argument, op, current_context(), out), out);
    if (side_outputs[side_bnida].name != nullptr && (group == OneOperandGroup::call || group == OneOperandGroup::callf))
        note_call_target(group, op, e, at);
    return e;
}

ErrorCode one_operand_bytes(OneOperandGroup group, uint8_t argument, const OperandInfo& op, const EncodeContext& context, StatementBytes& out)
{
    const OneForm* form = find_form(group, operand_shape(op));
    if (form == nullptr)
        return ErrorCode::undefined_instruction;

    if (form->prebyte == Prebyte::operand) {
        uint8_t prebyte = 0;
        if (prebyte_of(PrebyteArgs::first, op, op, context, out, prebyte) != 0)
            return ErrorCode::prebyte;
        if (prebyte != 0) {
            put_byte(out, prebyte);
            out.own_prebyte = true;
        }
    } else if (form->prebyte == Prebyte::absolute) {
        put_byte(out, absolute_prebyte);
        out.own_prebyte = true;
    }

    int opcode = form->value;
    if (form->how == Opcode::argument_plus)
        opcode += argument;
    else if (form->how == Opcode::fixed_plus_register)
        opcode += op.sub;
    opcode &= 0xFF;

    // A branch puts its opcode with its displacement.
    if (form->tail == Tail::branch)
        return put_branch(out, static_cast<uint8_t>(opcode), op, context);
    put_byte(out, opcode);
    if (context.extra_warnings)
        check_tail_places(out, form->tail, op, context.at);
    switch (form->tail) {
    case Tail::none: break;
    case Tail::address_byte: put_byte(out, op.b0); break;
    case Tail::register_code: put_byte(out, op.sub); break;
    case Tail::word: put_bytes(out, 2, op.b0, op.b1, op.b2); break;
    case Tail::address: put_bytes(out, 4, op.b0, op.b1, op.b2); break;
    case Tail::push_s: put_byte(out, pre_decrement_s); break;
    case Tail::pop_s: put_byte(out, post_increment_s); break;
    case Tail::push_s_imr:
        put_byte(out, pre_decrement_s);
        put_byte(out, imr_cell);
        break;
    case Tail::pop_s_imr:
        put_byte(out, post_increment_s);
        put_byte(out, imr_cell);
        break;
    case Tail::branch: break;
    }
    return ErrorCode::none;
}
