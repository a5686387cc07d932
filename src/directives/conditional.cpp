// Conditional assembly: IF, IFDEF and IFNDEF open a level, ELSE turns to
// its other branch, ENDIF closes it; the lines of a branch not taken are
// read (and counted) but not assembled.
#include <cstring>

#include "directives/directives.h"
#include "output/output.h"
#include "report/report.h"
#include "expr/expr.h"
#include "source/source.h"
#include "symbols/symbols.h"

namespace {

// Opens a level whose first branch is taken when taken is true, for an
// IF line whose operand gave e; returns the line's code. A level past the
// deepest one is an error where the operand gave none, and neither of its
// branches is taken.
ErrorCode open_if(bool taken, ErrorCode e = ErrorCode::none)
{
    ++if_depth;
    if (if_depth > max_if_levels) {
        if_skip_from = if_depth;
        return e != ErrorCode::none ? e : ErrorCode::if_too_deep;
    }
    if_else_seen[if_depth] = false;
    if (!taken)
        if_skip_from = if_depth;
    return e;
}

// Reads the one operand of IF, IFDEF or IFNDEF into field; bad_separator
// when a comma follows it.
ErrorCode read_condition_operand(char* field, size_t& length)
{
    length = next_field_upper_trimmed(col, field);
    return line[col - 1] == ',' ? ErrorCode::bad_separator : ErrorCode::none;
}

// IFDEF and IFNDEF: a name counts as defined once its label line has been
// read in this pass, so that every pass takes the same branch.
ErrorCode open_if_defined(bool wanted)
{
    char field[line_buffer_size];
    size_t length = 0;
    if (ErrorCode e = read_condition_operand(field, length); e != ErrorCode::none)
        return open_if(false, e);
    if (length == 0)
        return open_if(false, ErrorCode::missing_operand);
    bool defined = false;
    if (ErrorCode e = label_defined(field, defined); e != ErrorCode::none)
        return open_if(false, e);
    return open_if(defined == wanted);
}

// The IF levels that the file being read has opened: an ELSE or ENDIF
// belongs to one of them.
bool level_of_this_file() { return if_depth > cur_file->saved_if_depth; }

}  // namespace

ErrorCode do_if()
{
    char field[line_buffer_size];
    size_t length = 0;
    if (ErrorCode e = read_condition_operand(field, length); e != ErrorCode::none)
        return open_if(false, e);
    int32_t value = 0;
    if (ErrorCode e = evaluate(field, length, value); e != ErrorCode::none)
        return open_if(false, e);
    if (expr_undefined)
        return open_if(false, ErrorCode::operand_not_defined);
    return open_if(value != 0);
}

ErrorCode do_ifdef() { return open_if_defined(true); }

ErrorCode do_ifndef() { return open_if_defined(false); }

ErrorCode do_else()
{
    if (!level_of_this_file())
        return ErrorCode::else_without_if;
    if (if_depth > max_if_levels)
        return ErrorCode::none;
    if (if_else_seen[if_depth])
        return ErrorCode::second_else;
    if_else_seen[if_depth] = true;
    if (if_skip_from == if_depth)
        if_skip_from = 0;
    else if (if_skip_from == 0)
        if_skip_from = if_depth;
    return ErrorCode::none;
}

ErrorCode do_endif()
{
    if (!level_of_this_file())
        return ErrorCode::else_without_if;
    if (if_skip_from == if_depth)
        if_skip_from = 0;
    --if_depth;
    return ErrorCode::none;
}

ErrorCode close_ifs(int saved_depth)
{
    if (if_depth == saved_depth)
        return ErrorCode::none;
    // The IFs of an INCLUDE file end with it; END is read only while
    // lines are taken, so none of them is skipping.
    if_depth = saved_depth;
    if_skip_from = 0;
    return ErrorCode::if_not_closed;
}

void skip_macro_body_line()
{
    list_show_as_skipped();
    // The body ends where the MACRO reader would end it.
    char word[line_buffer_size];
    line_operation_word(word);
    if (std::strcmp(word, "ENDM") == 0)
        skipping_macro_body = 0;
}

bool skip_statement(int id)
{
    switch (id) {
    case kw_if:
    case kw_ifdef:
    case kw_ifndef: ++if_depth; break;
    case kw_else:
    case kw_endif:
        // The end of the branch not taken is an ordinary statement.
        if (if_depth == if_skip_from)
            return false;
        if (id == kw_endif)
            --if_depth;
        break;
    case kw_macro: skipping_macro_body = 1; break;
    default: break;
    }
    list_show_as_skipped();
    return true;
}
