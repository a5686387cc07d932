// Statement dispatch: from the operation keyword to its instruction class,
// base opcode and encoder, or to its directive's action.
#include "directives/directives.h"
#include "encode/encoders.h"
#include "encode/keyword_codes.h"
#include "output/output.h"
#include "source/source.h"

namespace {

using C = InstructionClass;

ErrorCode endm_outside_macro() { return ErrorCode::endm_without_macro; }
ErrorCode endr_outside_rept() { return ErrorCode::endr_without_rept; }

// The action of each directive, run before run_class acts on its class.
struct ActionRow {
    int id;
    ErrorCode (*action)();
};
constexpr ActionRow action_rows[] = {
    // clang-format off
    {kw_end,       do_end},
    {kw_org,       do_org},
    {kw_equ,       do_equ},
    {kw_local,     do_local},
    {kw_endl,      do_endl},
    {kw_ds,        do_ds},
    {kw_pre_on,    do_pre_on},
    {kw_pre_off,   do_pre_off},
    {kw_include,   do_include},
    {kw_pre_push,  do_pre_push},
    {kw_pre_pop,   do_pre_pop},
    {kw_scope_on,  do_scope_on},
    {kw_scope_off, do_scope_off},
    {kw_macro,     define_macro},
    {kw_endm,      endm_outside_macro},
    {kw_if,        do_if},
    {kw_else,      do_else},
    {kw_endif,     do_endif},
    {kw_ifdef,     do_ifdef},
    {kw_ifndef,    do_ifndef},
    {kw_rept,      do_rept},
    {kw_endr,      endr_outside_rept},
    {kw_incbin,    do_incbin},
    {kw_align,     do_align},
    {kw_error,     do_error},
    {kw_warning,   do_warning},
    {kw_assert,    do_assert},
    // clang-format on
};

// The actions by KeywordId, none for a keyword without one.
struct ActionTable {
    ErrorCode (*of[keyword_count])();
};
constexpr ActionTable make_action_table()
{
    ActionTable t{};
    for (const ActionRow& row : action_rows)
        t.of[row.id] = row.action;
    return t;
}
constexpr ActionTable actions = make_action_table();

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
    const KeywordCode code = keyword_code(id);
    if (code.base != no_base)
        base_opcode = static_cast<uint8_t>(code.base);
    if (code.single != no_single)
        return emit_single(static_cast<uint8_t>(code.single));
    if (yields_to_macro(id) && pass == Pass::labels)
        yielding_directives_run |= 1u << (id - first_yielding_keyword);
    if (ErrorCode(*action)() = actions.of[id]; action != nullptr)
        if (ErrorCode e = action(); e != ErrorCode::none)
            line_err = e;
    return code.cls;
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
    case C::not_a_keyword:
        line_err = ErrorCode::undefined_instruction;
        blame_operation(line_err);
        break;
    default: break;  // action_only: the directive's action has run
    }
}

void dispatch_statement(int id) { run_class(statement_class(id)); }

static_assert(keyword_count - first_yielding_keyword <= 32, "a bit of yielding_directives_run for each");

bool name_is_taken_by_keyword(const char* name)
{
    int id = keyword_id(name);
    if (id < 0)
        return false;
    return !yields_to_macro(id) || (yielding_directives_run & 1u << (id - first_yielding_keyword)) != 0;
}

void no_operand_check()
{
    char field[line_buffer_size];
    size_t length = next_field_upper_trimmed(col, field);
    if (line[col - 1] == ',' || length != 0)
        line_err = ErrorCode::bad_separator;
}
